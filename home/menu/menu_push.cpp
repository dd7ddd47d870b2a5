#include "home/menu/menu_push.h"

#include <memory>

#include "platform/event.h"

#include "platform/log.h"
#include "platform/permissions.h"

namespace zorvex::home {

namespace {
constexpr std::string_view kPostNotifications = "android.permission.POST_NOTIFICATIONS";
}

void MenuPush::SetUp(const std::string& email, const std::string& username) {
    Log::log(std::string("push: set up") + (email.empty() ? "" : ", with the e-mail") +
             (username.empty() ? "" : ", tag username"));
}

bool MenuPush::Authorized() { return Permissions::current().granted(kPostNotifications); }

void MenuPush::Prompt(std::function<void(bool)> answered) {
    Permissions& p = Permissions::current();
    // One prompt at a time: its answer is taken once.
    static EventToken pending;
    auto open = std::make_shared<bool>(true);
    pending = p.answeredEvent.subscribe([open, answered = std::move(answered)](const std::string& name, bool granted) {
        if (name != kPostNotifications || !*open) return;
        *open = false;
        if (answered) answered(granted);
    });
    p.request(kPostNotifications);
}

void MenuPush::handleNotificationOpened(const std::string&) { Log::log("handle notification"); }

}  // namespace zorvex::home
