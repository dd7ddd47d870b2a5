#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "server/accounts/accounts.h"
#include "server/accounts/code_sender.h"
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

bool safePortraitName(std::string_view name) {
    if (name.empty() || name.size() > 80 || name.front() == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok) return false;
    }
    return name.find("..") == std::string_view::npos;
}

void registerFiles(Router& router, Services& s) {
    // Portraits stored by the photo upload, served from <data dir>/portraits.
    const std::filesystem::path folder = std::filesystem::path(s.config.dataDir) / "portraits";
    router.pagePrefix("portraits/", [folder](const PageRequest& r) {
        const std::string_view name = r.path.substr(std::string_view("portraits/").size());
        if (!safePortraitName(name)) return Answer::notFound();
        std::ifstream in(folder / std::string(name), std::ios::binary);
        if (!in) return Answer::notFound();
        std::ostringstream bytes;
        bytes << in.rdbuf();
        Answer a;
        a.contentType = name.size() > 4 && name.substr(name.size() - 4) == ".png" ? "image/png" : "application/octet-stream";
        a.body = bytes.str();
        return a;
    });
}

void registerDevPages(Router& router, Services& s) {
    if (!s.config.devMode) return;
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
    registerFiles(router, services);
    registerDevPages(router, services);
    registerSocialActions(router, services);
    registerChallengeActions(router, services);
    registerStoreActions(router, services);
    registerWebPages(router, services);
}

}  // namespace zorvex::server
