#pragma once
// The menu's use of push notifications: setting the service up for the signed-in player, whether
// notifications are allowed, and the system prompt that asks for them.
#include <functional>
#include <string>

namespace zorvex::home {

class MenuPush {
public:
    // Verbose log, no on-screen alerts, the application key of the settings, launch addresses
    // opened inside the game, the opened-notification handler; then the subscriber's e-mail and
    // the "username" tag when they are not empty.
    static void SetUp(const std::string& email, const std::string& username);
    static bool Authorized();
    // Shows the system prompt; `answered` gets whether notifications are now allowed.
    static void Prompt(std::function<void(bool)> answered);
    // The handler of an opened notification.
    static void handleNotificationOpened(const std::string& result);
};

}  // namespace zorvex::home
