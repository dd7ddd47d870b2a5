#include "app/startup/startup_player.h"

#include "app/dialogs/popup_window.h"
#include "app/startup/splash.h"
#include "platform/engine.h"
#include "platform/random.h"

namespace zorvex::startup {
namespace {

constexpr const char* kWindow = "PopupCanvas/PopupWindow/window";
constexpr const char* kPassword = "zorvex-bot-pass";

double now() { return Engine::current().clock().time(); }

std::string field(int i) { return std::string(kWindow) + "/Content/Frame/InputFields/[InputField" + std::to_string(i + 1) + "]"; }

// The topmost visible dialog's window and title.
PopupWindow* topWindow() {
    PopupWindow* w = !PopupWindow::instances.empty() ? PopupWindow::instances.back()
                                                     : (PopupWindow::IsVisible() ? PopupWindow::instance : nullptr);
    if (!w || !w->node().activeInHierarchy() || !w->windowTrans || !w->windowTrans->activeInHierarchy()) return nullptr;
    return w;
}

}  // namespace

StartupPlayer::StartupPlayer(scene::Automation& ui, Printer print) : ui_(ui), print_(std::move(print)) {
    username_ = "bot" + std::to_string(Random::shared().range(100000, 1000000));
}

void StartupPlayer::say(const std::string& line) const {
    if (print_) print_(line);
}

bool StartupPlayer::tapDialogButton(const std::string& label) {
    PopupWindow* w = topWindow();
    if (!w) return false;
    for (ButtonControl* b : {w->button0.get(), w->button1.get(), w->button2.get()}) {
        if (!b || !b->trans || !b->trans->activeInHierarchy()) continue;
        if (label.empty() || b->text().rfind(label, 0) == 0) return ui_.tapAt(b->trans->worldRect().center());
    }
    return false;
}

bool StartupPlayer::step() {
    if (!Splash::IsVisible()) return false;
    if (now() < nextAt_) return true;
    nextAt_ = now() + 0.3;
    if (PopupWindow* w = topWindow()) {
        // Read it first: a person does not tap a window that is still opening.
        const std::string title = w->titleLabel.text();
        const std::string key = title + "\n" + (w->popupContent ? w->popupContent->messageLabel.text() : "");
        if (key != seen_) {
            seen_ = key;
            seenAt_ = now();
            return true;
        }
        if (now() - seenAt_ < 0.5) return true;
        seen_.clear();
        // Known by their parts (a hidden title keeps its old text).
        if (tapDialogButton("Play")) {
            say("start-up: welcome: play");
        } else if (ui_.findOptional(field(3)) && ui_.isActive(field(3))) {
            ui_.type(field(0), username_);
            ui_.type(field(1), username_ + "@example.com");
            ui_.type(field(2), kPassword);
            ui_.type(field(3), kPassword);
            say("start-up: signing up as " + username_);
            ui_.tap(std::string(kWindow) + "/Content/Frame/Buttons/[Button1]");
            signedUp_ = true;
        } else if (ui_.findOptional(field(0)) && ui_.isActive(field(0)) && w->button1 && w->button1->text() == "Save") {
            ui_.type(field(0), username_);
            say("start-up: choosing the user name " + username_);
            tapDialogButton("Save");
        } else {
            ++errors_;
            say("start-up: dialog \"" + title + "\": " + (w->popupContent ? w->popupContent->messageLabel.text() : ""));
            tapDialogButton("");
        }
        return true;
    }
    seen_.clear();
    const std::string signUp = "SplashCanvas/LoginGroup/SignUp";
    if (ui_.findOptional(signUp) && ui_.isActive(signUp) && ui_.isInteractable(signUp)) {
        say("start-up: sign up with a user name");
        ui_.tap(signUp);
    }
    return true;
}

}  // namespace zorvex::startup
