#pragma once
// Drives the start screen through the automation API like a new player: a user-name sign-up
// (name, e-mail, password and its confirmation), a chosen user name when asked, the first-run
// welcome; errors are read and their first button taken (which retries). The headless player
// runs it before it plays, so journeys start where a player starts.
#include <functional>
#include <string>

#include "platform/scene/automation.h"

namespace zorvex::startup {

class StartupPlayer {
public:
    using Printer = std::function<void(const std::string&)>;
    explicit StartupPlayer(scene::Automation& ui, Printer print = nullptr);

    // One look at the screen: true while the start screen is up (it acted or waits for it).
    bool step();
    bool signedUp() const { return signedUp_; }
    int errors() const { return errors_; }
    const std::string& username() const { return username_; }

private:
    bool tapDialogButton(const std::string& label);
    void say(const std::string& line) const;

    scene::Automation& ui_;
    Printer print_;
    std::string username_;
    std::string seen_;
    double seenAt_ = 0;
    double nextAt_ = 0;
    bool signedUp_ = false;
    int errors_ = 0;
};

}  // namespace zorvex::startup
