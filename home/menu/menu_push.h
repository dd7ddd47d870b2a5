#pragma once
// The menu's use of push notifications: setting the service up for the signed-in player, whether
// notifications are allowed, and the system prompt that asks for them. The device is registered
// for the player's user id (never the user key) once notifications are allowed.
#include <functional>
#include <string>

namespace zorvex::home {

class MenuPush {
public:
    // Opened notifications go to handleNotificationOpened; the device is registered for `userId`
    // when notifications are already allowed. The subscriber's e-mail and the "username" tag are
    // noted when they are not empty (the push service keeps no more than the registration).
    static void SetUp(const std::string& userId, const std::string& email, const std::string& username);
    static bool Authorized();
    // Shows the system prompt; `answered` gets whether notifications are now allowed. Once they
    // are, the device is registered for the user id given to SetUp.
    static void Prompt(std::function<void(bool)> answered);
    // The handler of an opened notification.
    static void handleNotificationOpened(const std::string& result);
};

}  // namespace zorvex::home
