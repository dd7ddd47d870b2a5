#pragma once
// Push notifications as the push SDK's test mode answers them, for desktop and headless play
// and tests.
//
// The permission prompt takes the next scripted answer (granted unless told otherwise), asked
// once and remembered. registerUser() hands out a fresh random registration token (answered in
// the next frame) bound to the user id; send() is the push service's side: it delivers a
// notification to a registered token and returns false for any other. A delivered
// notification is raised as received and kept in the tray (`tray()`), newest last, until the
// player taps or dismisses it; tap() raises opened. Without permission nothing is delivered.
//
// In the window the newest notification of the tray also shows as a banner at the top of the
// scene ("PushBanner" with "PushBanner/Panel/Title" and "PushBanner/Panel/Body"): tapping it
// taps the notification, the banner hides itself after `bannerSeconds`, the notification
// stays in the tray. Headless there is no banner; the automation reads and taps the tray
// (shownNotifications, openNotification). Notification texts are never logged: a
// confirmation code travels in one.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/push.h"
#include "platform/scene/node.h"
#include "platform/sim/next_frame_queue.h"

namespace zorvex::sim {

class PushBanner;

class SandboxPush final : public PushNotifications {
public:
    // `banners`: show a banner in the scene for each delivery (the window).
    SandboxPush(Engine& engine, bool banners = false);
    ~SandboxPush() override;

    void scriptPermission(bool grant) { answers_.push_back(grant); }

    PushPermission permission() const override { return permission_; }
    void requestPermission() override;
    void registerUser(const std::string& userId) override;
    void unregister() override;
    std::string token() const override { return token_; }
    // The user id the token is registered for (empty when none).
    const std::string& registeredUser() const { return userId_; }

    // The push service's side. False (nothing delivered) for an unknown token or without
    // permission. The id and time are filled in.
    bool send(const std::string& token, PushNotification notification);
    // Delivers to whoever registered `userId` on this device; false when no one did.
    bool sendToUser(const std::string& userId, PushNotification notification);

    // A notification of the device itself rather than of this game's push service (the text
    // message standing in for an SMS): shown whatever the game's permission or registration.
    void postDeviceNotification(PushNotification notification);

    const std::deque<PushNotification>& tray() const { return tray_; }
    std::vector<PushNotification> shownNotifications() const override { return {tray_.begin(), tray_.end()}; }
    // The player taps the notification `id` (taken from the tray); false when it is not there.
    bool openNotification(const std::string& id) override;
    bool dismiss(const std::string& id);
    // The banner on screen (window only), or nullptr.
    scene::Node* banner() const;

    double bannerSeconds = 6;
    static constexpr std::size_t kTrayLimit = 20;

private:
    void deliver(PushNotification notification);
    void showBanner(const PushNotification& notification);
    Engine& engine_;
    bool banners_;
    PushPermission permission_ = PushPermission::NotAsked;
    std::deque<bool> answers_;
    std::string token_, userId_;
    std::deque<PushNotification> tray_;
    std::uint64_t nextId_ = 1;
    std::unique_ptr<PushBanner> banner_;
    NextFrameQueue queue_;
};

}  // namespace zorvex::sim
