/*
 * Registers the device for push notifications under one user id, which SetUp stores and a later
 * Prompt reads back. Both go through registerIfAllowed, so a registration needs a stored id and a
 * granted permission. Prompt before SetUp still asks and passes the answer on, but registers
 * nobody.
 */
#include "home/menu/menu_push.h"

#include <memory>

#include "platform/event.h"
#include "platform/log.h"
#include "platform/push.h"

namespace zorvex::home {

namespace {

// The player the device is set up for (a user id), kept between SetUp and a later prompt.
std::string& player() {
    static std::string id;
    return id;
}

void registerIfAllowed() {
    PushNotifications& push = PushNotifications::current();
    if (player().empty() || push.permission() != PushPermission::Granted) return;
    push.registerUser(player());
}

}  // namespace

void MenuPush::SetUp(const std::string& userId, const std::string& email, const std::string& username) {
    static EventToken opened;
    opened = PushNotifications::current().notificationOpenedEvent.subscribe(
        [](const PushNotification& n) { handleNotificationOpened(n.id); });
    // Stored before registerIfAllowed, which reads it; the other way round would register the
    // earlier player or nobody.
    player() = userId;
    registerIfAllowed();
    Log::log(std::string("push: set up") + (email.empty() ? "" : ", with the e-mail") +
             (username.empty() ? "" : ", tag username"));
}

bool MenuPush::Authorized() { return PushNotifications::current().permission() == PushPermission::Granted; }

void MenuPush::Prompt(std::function<void(bool)> answered) {
    PushNotifications& push = PushNotifications::current();
    // One prompt at a time: its answer is taken once.
    static EventToken pending;
    // Shared by the handler's copies, so the first answer closes it for them and a later event
    // returns at once.
    auto open = std::make_shared<bool>(true);
    pending = push.permissionAnsweredEvent.subscribe([open, answered = std::move(answered)](bool granted) {
        if (!*open) return;
        *open = false;
        if (granted) registerIfAllowed();
        if (answered) answered(granted);
    });
    // Asked after subscribing, so an answer given during this call is still heard.
    push.requestPermission();
}

void MenuPush::handleNotificationOpened(const std::string&) { Log::log("handle notification"); }

}  // namespace zorvex::home
