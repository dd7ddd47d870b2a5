#include <functional>
#include <optional>

#include "server/accounts/accounts.h"
#include "server/accounts/code_sender.h"
#include "server/core/random.h"
#include "server/core/services.h"
#include "server/game/feeds.h"
#include "server/game/game.h"
#include "server/http/router.h"
#include "server/main/game_server.h"
#include "server/social/social.h"
#include "server/store/store.h"
#include "server/web/web.h"

namespace zorvex::server {
namespace {

void registerDevPages(Router& router, Services& s) {
    if (!s.config.devMode) return;
    // Development only: this process's commit counts, for the load tool behind a balancer (the
    // id tells apart the servers that answer).
    router.devPage("dev/storage", [&s, id = randomHex(8)](const PageRequest&) {
        const StorageStats st = s.storage.stats();
        json doc = json::_object();
        doc._set("server", id);
        doc._set("commits", static_cast<double>(st.commits));
        doc._set("writes", static_cast<double>(st.writes));
        return Answer::ofJson(doc);
    });
    // Development only: the confirmation code last sent to a phone, for tools and bots.
    std::function<std::optional<std::string>(const std::string&)> latestFor;
    if (auto* shared = dynamic_cast<SharedOutbox*>(&s.codes)) {
        latestFor = [shared](const std::string& phone) { return shared->latestFor(phone); };
    } else if (auto* outbox = dynamic_cast<DevOutbox*>(&s.codes)) {
        latestFor = [outbox](const std::string& phone) { return outbox->latestFor(phone); };
    } else {
        return;
    }
    router.devPage("dev/outbox", [latestFor](const PageRequest& r) {
        json doc = json::_object();
        const std::string phone = r.query.get("phone").value_or("");
        doc._set("phone", phone);
        const auto code = latestFor(phone);
        doc._set("code", code ? json::_string(*code) : json::_null());
        return Answer::ofJson(doc);
    });
}

}  // namespace

// Every module's actions. A new module adds its registration call here.
void registerModules(Router& router, Services& services) {
    registerAccountActions(router, services);
    registerGameActions(router, services);
    registerGlobalActions(router, services);
    registerDevPages(router, services);
    registerSocialActions(router, services);
    registerChallengeActions(router, services);
    registerStoreActions(router, services);
    registerWebPages(router, services);
}

}  // namespace zorvex::server
