/*
 * Acts as a new player on the start screen, one small action per call to step(), which the caller
 * repeats until it returns false. Each look reads the live screen and picks its action from that,
 * with dialogs first, then the phone sign-in, then the start screen's buttons. Little is
 * remembered between looks: the dialog being read, the next allowed time and the notifications
 * already opened. A tap that had no effect is therefore simply tried again on a later look.
 */
#include "app/startup/startup_player.h"

#include "app/dialogs/popup_window.h"
#include "app/onboard/code_notification.h"
#include "app/onboard/modal_manager.h"
#include "app/onboard/phone_login_modal.h"
#include "app/startup/splash.h"
#include "platform/engine.h"
#include "platform/push.h"
#include "platform/random.h"

namespace zorvex::startup {
namespace {

constexpr const char* kWindow = "PopupCanvas/PopupWindow/window";
constexpr const char* kPassword = "zorvex-bot-pass";

// Engine time, so the pauses below follow the engine's clock.
double now() { return Engine::current().clock().time(); }

// Takes a zero-based index while the node names count from one: field(0) ends in "[InputField1]".
std::string field(int i) { return std::string(kWindow) + "/Content/Frame/InputFields/[InputField" + std::to_string(i + 1) + "]"; }

// The topmost visible dialog's window and title.
PopupWindow* topWindow() {
    PopupWindow* w = !PopupWindow::instances.empty() ? PopupWindow::instances.back()
                                                     : (PopupWindow::IsVisible() ? PopupWindow::instance : nullptr);
    // A window that exists but is inactive counts as no dialog, so step() goes on to the screen
    // behind it.
    if (!w || !w->node().activeInHierarchy() || !w->windowTrans || !w->windowTrans->activeInHierarchy()) return nullptr;
    return w;
}

}  // namespace

StartupPlayer::StartupPlayer(scene::Automation& ui, Printer print, Route route)
    : ui_(ui), print_(std::move(print)), route_(route) {
    // Letters only: the user-name field takes a name as people write theirs.
    username_ = "Bot";
    for (int i = 0; i < 7; ++i) username_ += static_cast<char>('a' + Random::shared().range(0, 26));
    // The first digit is drawn from 2 up, so the number never starts with 0 or 1.
    phone_ = std::to_string(Random::shared().range(2, 10));
    for (int i = 0; i < 9; ++i) phone_ += static_cast<char>('0' + Random::shared().range(0, 10));
}

// Clears the field (a person deletes what is there) and types `text`.
void StartupPlayer::retype(const std::string& path, const std::string& text) {
    if (scene::Node* n = ui_.findOptional(path))
        if (auto* f = n->getComponent<scene::InputField>()) f->setText("");
    ui_.type(path, text);
}

bool StartupPlayer::tapNode(scene::Node* node) {
    // Accepts null, so callers can pass the result of findOptional directly.
    if (!node || !node->activeInHierarchy()) return false;
    return ui_.tapAt(node->worldRect().center());
}

// The phone sign-in on screen: true when it was there.
bool StartupPlayer::stepPhoneModal() {
    ModalManager* modals = ModalManager::instance;
    if (!modals || modals->CurrentModal() != std::optional<std::string>("PhoneLogin") || modals->queue().empty()) return false;
    scene::Node* obj = modals->queue().front()->obj;
    PhoneLoginModal* m = obj ? obj->getComponent<PhoneLoginModal>() : nullptr;
    if (!m || !obj->activeInHierarchy()) return false;
    if (route_ == Route::UserName) {
        say("start-up: no phone: closing the phone sign-in");
        if (!tapNode(obj->findOptional("View1/SkipButton"))) m->Close();
        return true;
    }
    // Returning true claims this look, so nothing is tapped during the check.
    if (m->locked) return true;  // the code is being checked
    if (m->view1Active) {
        // One key per look, chosen by how many digits the modal already holds: with three typed,
        // the next is phone_[3]. If the modal comes back empty, typing starts again from the first
        // digit.
        if (m->phoneNumber.size() < phone_.size()) {
            if (m->phoneNumber.empty()) say("start-up: typing the phone number " + phone_);
            tapNode(obj->findOptional("Keypad/Key" + std::string(1, phone_[m->phoneNumber.size()])));
        } else if (m->nextEnabled()) {
            say("start-up: phone number entered");
            tapNode(obj->findOptional("View1/NextButton"));
        }
        return true;
    }
    if (m->code.size() < 6) {
        // The code comes as a notification: the player taps it and it is typed in.
        for (const PushNotification& n : PushNotifications::current().shownNotifications()) {
            const auto parts = CodeNotification::Read(n);
            // Skips codes sent to another number and notifications already opened, so a second
            // request waits for its own new notification.
            if (!parts || parts->phone != phone_ || openedNotifications_.count(n.id)) continue;
            openedNotifications_.insert(n.id);
            say("start-up: the code arrived as a notification: tapping it");
            PushNotifications::current().openNotification(n.id);
            break;
        }
        return true;
    }
    if (m->submitEnabled()) {
        say("start-up: submitting the code");
        tapNode(obj->findOptional("View2/SubmitButton"));
        // Records that the code was submitted, not that it was accepted.
        signedUp_ = true;
    }
    return true;
}

void StartupPlayer::say(const std::string& line) const {
    if (print_) print_(line);
}

bool StartupPlayer::tapDialogButton(const std::string& label) {
    PopupWindow* w = topWindow();
    if (!w) return false;
    for (ButtonControl* b : {w->button0.get(), w->button1.get(), w->button2.get()}) {
        if (!b || !b->trans || !b->trans->activeInHierarchy()) continue;
        // The label matches as a prefix, and an empty label takes the first active button.
        if (label.empty() || b->text().rfind(label, 0) == 0) return ui_.tapAt(b->trans->worldRect().center());
    }
    return false;
}

bool StartupPlayer::step() {
    if (!Splash::IsVisible()) return false;
    // At most one action every 0.3 seconds; true tells the caller that the start screen is still
    // up.
    if (now() < nextAt_) return true;
    nextAt_ = now() + 0.3;
    if (PopupWindow* w = topWindow()) {
        // Read it first: a person does not tap a window that is still opening.
        const std::string title = w->titleLabel.text();
        // Title and message together identify a dialog, so a changed message restarts the reading
        // time.
        const std::string key = title + "\n" + (w->popupContent ? w->popupContent->messageLabel.text() : "");
        if (key != seen_) {
            seen_ = key;
            seenAt_ = now();
            return true;
        }
        // With looks at 0, 0.3 and 0.6 seconds, the dialog is noted at the first, left alone at
        // the second and answered at the third.
        if (now() - seenAt_ < 0.5) return true;
        // Forgotten before acting, so the same error shown again after a retry is read and counted
        // anew.
        seen_.clear();
        // Known by their parts (a hidden title keeps its old text).
        if (tapDialogButton("Play")) {
            say("start-up: welcome: play");
        } else if (ui_.findOptional(field(3)) && ui_.isActive(field(3))) {
            retype(field(0), username_);
            retype(field(1), username_ + "@example.com");
            retype(field(2), kPassword);
            retype(field(3), kPassword);
            say("start-up: signing up as " + username_);
            ui_.tap(std::string(kWindow) + "/Content/Frame/Buttons/[Button1]");
            signedUp_ = true;
        } else if (ui_.findOptional(field(0)) && ui_.isActive(field(0)) && w->button1 && w->button1->text() == "Save") {
            retype(field(0), username_);
            say("start-up: choosing the user name " + username_);
            tapDialogButton("Save");
        } else {
            // Counts every dialog not recognised above, whatever its text says.
            ++errors_;
            say("start-up: dialog \"" + title + "\": " + (w->popupContent ? w->popupContent->messageLabel.text() : ""));
            tapDialogButton("");
        }
        return true;
    }
    seen_.clear();
    // Comes before the buttons, so on the user-name route the phone sign-in is closed before
    // sign-up is tapped.
    if (stepPhoneModal()) return true;
    // Looks the node up first, so the state checks run only on a path that exists.
    auto ready = [&](const std::string& path) { return ui_.findOptional(path) && ui_.isActive(path) && ui_.isInteractable(path); };
    const std::string getStarted = "SplashCanvas/PlayGroup/GetStarted";
    const std::string signUp = "SplashCanvas/LoginGroup/SignUp";
    const std::string phone = "SplashCanvas/LoginGroup/Phone";
    if (ready(getStarted)) {
        say("start-up: get started");
        ui_.tap(getStarted);
    } else if (route_ == Route::UserName && ready(signUp)) {
        say("start-up: sign up with a user name");
        ui_.tap(signUp);
    } else if (route_ == Route::Phone && ready(phone)) {
        say("start-up: sign in by phone");
        ui_.tap(phone);
    }
    // True even when nothing was ready, as during loading; there is no time limit here.
    return true;
}

}  // namespace zorvex::startup
