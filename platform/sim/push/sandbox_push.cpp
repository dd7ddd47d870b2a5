/*
 * Plays both the push service and the phone's notification tray. Registering needs a granted
 * permission and yields a token; send checks both and hands the notification to deliver, which
 * numbers it, puts it in the tray and queues the received event with an optional banner. Opening
 * one, by a tap or a call, takes it out of the tray and raises the opened event. The token and the
 * tray change at once, while answers to permission and registration requests wait in the queue.
 */
#include "platform/sim/push/sandbox_push.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "platform/log.h"
#include "platform/scene/components.h"
#include "platform/scene/scene_manager.h"
#include "platform/sim/random_hex.h"

namespace zorvex::sim {
namespace {

std::string newToken() { return "sandbox:" + RandomHex(24); }

// The box is one and a half times the font size high: the title at 46 gets 69.
scene::Text& label(scene::Node* parent, const std::string& name, const std::string& text, float size, float y, bool bold) {
    scene::Node* n = parent->addChild(name);
    n->transform().anchorMin = {0, 0.5f};
    n->transform().anchorMax = {1, 0.5f};
    n->transform().anchoredPosition = {85, y};
    n->transform().sizeDelta = {-250, size * 1.5f};
    auto& t = n->addComponent<scene::Text>();
    t.setFontSize(size);
    t.setAlignment(scene::Alignment::MiddleLeft);
    t.setBold(bold);
    t.color = scene::Color::rgba8(20, 30, 50, 255);
    t.setText(text);
    return t;
}

}  // namespace

// The banner a phone slides in at the top of the screen for a notification.
class PushBanner {
public:
    static constexpr const char* kRoot = "PushBanner";

    PushBanner(Engine& engine, const PushNotification& n, double seconds, std::function<void(const std::string&)> tap)
        : left_(seconds), id_(n.id) {
        scene::SceneManager* scenes = scene::SceneManager::current();
        // Callers check for a current scene manager first, as SandboxPush does before it shows a
        // banner.
        if (!scenes) throw std::logic_error("a notification banner needs a scene manager");
        scene::Node& root = scenes->activeScene().createRoot(kRoot);
        scenes->dontDestroyOnLoad(root);
        root.transform().anchorMin = {0, 0};
        root.transform().anchorMax = {1, 1};
        root.transform().sizeDelta = {0, 0};
        root.addComponent<scene::Canvas>().sortingOrder = 31000;  // above ads and dialogs
        scene::Node* panel = root.addChild("Panel");
        panel->transform().anchorMin = {0, 1};
        panel->transform().anchorMax = {1, 1};
        panel->transform().pivot = {0.5f, 1};
        panel->transform().anchoredPosition = {0, -40};
        panel->transform().sizeDelta = {-60, 230};
        auto& back = panel->addComponent<scene::Image>();
        back.sprite = "frame_white";
        back.type = scene::Image::Type::Sliced;
        scene::Node* icon = panel->addChild("Icon");
        icon->transform().anchorMin = icon->transform().anchorMax = {0, 0.5f};
        icon->transform().anchoredPosition = {100, 0};
        icon->transform().sizeDelta = {110, 110};
        icon->addComponent<scene::Image>().sprite = "push_icon";
        label(panel, "Title", n.title, 46, 38, true);
        label(panel, "Body", n.body, 40, -34, false);
        auto& button = panel->addComponent<scene::Button>();
        button.pressScale = 0.98f;
        // The first click alone counts. The banner stays until a deferred step removes it, so more
        // clicks could arrive before then.
        tapToken_ = button.onClick.subscribe([this, tap = std::move(tap)] {
            if (tapped_) return;
            tapped_ = true;
            tap(id_);
        });
        root_ = root.handle();
        // When the time is up only the node goes; this object lives on, with node() giving null,
        // until its owner drops or replaces it.
        pass_ = engine.addPass(Phase::Update, [this](double dt) {
            left_ -= dt;
            if (left_ <= 0) hide();
        });
    }
    ~PushBanner() {
        // The pass calls back into this object, so it ends before anything else is taken down.
        pass_.reset();
        hide();
    }
    PushBanner(const PushBanner&) = delete;
    PushBanner& operator=(const PushBanner&) = delete;

    // May be called repeatedly, as the update pass does after the time is up: the emptied handle
    // makes further calls do nothing.
    void hide() {
        if (scene::Node* root = root_.get()) root->destroy();
        root_ = {};
    }
    scene::Node* node() const { return root_.get(); }
    const std::string& id() const { return id_; }

private:
    double left_;
    std::string id_;
    scene::Node::Handle root_;
    PassToken pass_;
    EventToken tapToken_;
    bool tapped_ = false;
};

SandboxPush::SandboxPush(Engine& engine, bool banners) : engine_(engine), banners_(banners), queue_(engine) {}

SandboxPush::~SandboxPush() = default;

void SandboxPush::requestPermission() {
    // The player is asked once. Later requests repeat the first decision and use up no scripted
    // answer; without a script the player allows.
    if (permission_ == PushPermission::NotAsked) {
        bool grant = true;
        if (!answers_.empty()) {
            grant = answers_.front();
            answers_.pop_front();
        }
        permission_ = grant ? PushPermission::Granted : PushPermission::Denied;
        Log::log(std::string("push: the player ") + (grant ? "allowed" : "refused") + " notifications");
    }
    const bool granted = permission_ == PushPermission::Granted;
    queue_.later([this, granted] { permissionAnsweredEvent.raise(granted); });
}

// Failures are reported by event, not by a return value, and leave the current token and user as
// they were.
void SandboxPush::registerUser(const std::string& userId) {
    if (userId.empty()) {
        queue_.later([this] { registrationFailedEvent.raise("no user id"); });
        return;
    }
    if (permission_ != PushPermission::Granted) {
        queue_.later([this] { registrationFailedEvent.raise("notifications are not allowed"); });
        return;
    }
    // A device keeps its token across registrations of the same user; another user gets a
    // fresh one, so the previous user's notifications stop reaching this device.
    if (token_.empty() || userId_ != userId) token_ = newToken();
    userId_ = userId;
    const std::string token = token_;
    queue_.later([this, token] {
        // An unregister or another user's registration may have come between the request and this
        // answer; an outdated token is then not reported.
        if (token_ == token) tokenReceivedEvent.raise(token);
    });
}

void SandboxPush::unregister() {
    token_.clear();
    userId_.clear();
}

bool SandboxPush::send(const std::string& token, PushNotification notification) {
    // The test for an empty token matters because token_ is empty while nobody is registered, and
    // the two would compare equal.
    if (token.empty() || token != token_ || permission_ != PushPermission::Granted) return false;
    deliver(std::move(notification));
    return true;
}

bool SandboxPush::sendToUser(const std::string& userId, PushNotification notification) {
    if (userId.empty() || userId != userId_) return false;
    return send(token_, std::move(notification));
}

// Goes straight to deliver, without the token and permission checks that send makes.
void SandboxPush::postDeviceNotification(PushNotification notification) { deliver(std::move(notification)); }

void SandboxPush::deliver(PushNotification notification) {
    // Overwrites whatever id the caller set. The tray is searched by id, so each notification
    // needs its own.
    notification.id = "n" + std::to_string(nextId_++);
    notification.timeMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(engine_.clock().utcNow().time_since_epoch()).count();
    // New entries go to the back and the oldest are dropped from the front once the limit is
    // passed.
    tray_.push_back(notification);
    while (tray_.size() > kTrayLimit) tray_.pop_front();
    Log::log("push: a notification arrived");
    // Raised from the next frame on, like the SDK's callback; the banner with it.
    queue_.later([this, notification = std::move(notification)] {
        if (banners_ && scene::SceneManager::current()) showBanner(notification);
        notificationReceivedEvent.raise(notification);
    });
}

void SandboxPush::showBanner(const PushNotification& notification) {
    // Removes the old banner before the new one is built, so two are never up together.
    banner_.reset();
    banner_ = std::make_unique<PushBanner>(engine_, notification, bannerSeconds, [this](const std::string& id) {
        // Tapped: the banner goes and the notification opens (after this click handler).
        engine_.defer([this, id] {
            banner_.reset();
            openNotification(id);
        });
    });
}

scene::Node* SandboxPush::banner() const { return banner_ ? banner_->node() : nullptr; }

bool SandboxPush::openNotification(const std::string& id) {
    auto it = std::find_if(tray_.begin(), tray_.end(), [&](const PushNotification& n) { return n.id == id; });
    if (it == tray_.end()) return false;
    // Moved out and erased before the event is raised: a listener may then change the tray freely,
    // and opening the same id again returns false.
    PushNotification opened = std::move(*it);
    tray_.erase(it);
    // A banner that shows some other notification stays up.
    if (banner_ && banner_->id() == id) banner_.reset();
    Log::log("push: the player opened a notification");
    notificationOpenedEvent.raise(opened);
    return true;
}

// Removes the notification as opening does, but raises no event.
bool SandboxPush::dismiss(const std::string& id) {
    auto it = std::find_if(tray_.begin(), tray_.end(), [&](const PushNotification& n) { return n.id == id; });
    if (it == tray_.end()) return false;
    tray_.erase(it);
    if (banner_ && banner_->id() == id) banner_.reset();
    return true;
}

}  // namespace zorvex::sim
