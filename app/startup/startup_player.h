#pragma once
// Drives the start screen through the automation API like a new player. By phone (the main
// route): get started, the number on the keypad, the code from the notification that brings
// it, the number again when the new account asks to confirm it, then a user name. By user name:
// get started, close the phone sign-in, sign up with name, e-mail and password. A chosen user
// name when asked and the first-run welcome on both; errors are read and their first button
// taken (which retries). The headless player runs it before it plays, so journeys start where a
// player starts.
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "platform/scene/automation.h"

namespace zorvex::startup {

class StartupPlayer {
public:
    enum class Route { Phone, UserName };
    using Printer = std::function<void(const std::string&)>;
    explicit StartupPlayer(scene::Automation& ui, Printer print = nullptr, Route route = Route::Phone);

    void setRoute(Route route) { route_ = route; }
    // One look at the screen: true while the start screen is up (it acted or waits for it).
    bool step();
    bool signedUp() const { return signedUp_; }
    int errors() const { return errors_; }
    const std::string& username() const { return username_; }
    const std::string& phone() const { return phone_; }
    // The same person coming back: their number instead of a new random one.
    void setPhone(std::string digits) { phone_ = std::move(digits); }

private:
    bool stepPhoneModal();
    bool tapDialogButton(const std::string& label);
    bool tapNode(scene::Node* node);
    void retype(const std::string& path, const std::string& text);
    void say(const std::string& line) const;

    scene::Automation& ui_;
    Printer print_;
    Route route_;
    std::string username_;
    std::string phone_;
    std::set<std::string> openedNotifications_;
    std::string seen_;
    double seenAt_ = 0;
    double nextAt_ = 0;
    bool signedUp_ = false;
    int errors_ = 0;
};

}  // namespace zorvex::startup
