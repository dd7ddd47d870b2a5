#pragma once
// Push notifications, as the game sees them (the push SDK): the permission prompt, the
// registration of this device for a user (the game's user id, never the user key), its
// registration token, a notification delivered while the game runs, and the player's tap on a
// notification. Every answer comes as an event on the main thread, at the earliest in the next
// frame, so a caller may subscribe after asking.
//
// Without an installed SDK the fallback has no permission, no token and never delivers.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"

namespace zorvex {

struct PushNotification {
    std::string id;     // the SDK's id of this notification
    std::string title;
    std::string body;
    std::map<std::string, std::string> data;  // the sender's key/value payload
    std::int64_t timeMs = 0;                  // when it arrived (UTC milliseconds)
};

enum class PushPermission { NotAsked, Granted, Denied };

class PushNotifications {
public:
    virtual ~PushNotifications() = default;

    virtual PushPermission permission() const = 0;
    // Shows the system prompt (once; afterwards answers at once with the stored answer).
    // Answer: permissionAnswered.
    virtual void requestPermission() = 0;
    // Registers this device for `userId` (the game's user id). Answer: tokenReceived, or
    // registrationFailed (no permission, or the SDK refused).
    virtual void registerUser(const std::string& userId) = 0;
    // Forgets the registration (sign-out); the token stops receiving.
    virtual void unregister() = 0;
    // The current registration token, empty when not registered.
    virtual std::string token() const = 0;

    // The device's notification shade: what is shown now (newest last), and the player's tap on
    // one of them (raises notificationOpened; false when it is not shown). Without a shade:
    // nothing shown, nothing to tap.
    virtual std::vector<PushNotification> shownNotifications() const { return {}; }
    virtual bool openNotification(const std::string& id) {
        (void)id;
        return false;
    }

    Event<bool> permissionAnsweredEvent;                      // granted
    Event<const std::string&> tokenReceivedEvent;             // token
    Event<const std::string&> registrationFailedEvent;        // reason
    Event<const PushNotification&> notificationReceivedEvent; // delivered while running
    Event<const PushNotification&> notificationOpenedEvent;   // the player tapped it

    static PushNotifications& current();
    static std::shared_ptr<PushNotifications> install(std::shared_ptr<PushNotifications> push);
};

class NoPushNotifications : public PushNotifications {
public:
    PushPermission permission() const override { return PushPermission::Denied; }
    void requestPermission() override {}
    void registerUser(const std::string&) override {}
    void unregister() override {}
    std::string token() const override { return {}; }
};

}  // namespace zorvex
