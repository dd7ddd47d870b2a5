#include "server/main/game_server.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/log.h"
#include "server/accounts/code_sender.h"
#include "server/accounts/social_login.h"
#include "server/core/calendar.h"
#include "server/core/random.h"
#include "server/core/services.h"
#include "server/game/days.h"
#include "server/game/feeds.h"
#include "server/http/http_server.h"
#include "server/http/router.h"
#include "server/social/social.h"
#include "server/storage/storage.h"
#include "server/tables/ad_rewards.h"
#include "server/web/web.h"

namespace zorvex::server {

GameServer::GameServer(ServerConfig config, std::shared_ptr<Clock> clock, std::shared_ptr<CodeSender> sender)
    : config_(std::move(config)), clock_(std::move(clock)), sender_(std::move(sender)) {
    if (!clock_) clock_ = std::make_shared<SystemClock>();
    if (!sender_) {
        auto outbox = std::make_shared<DevOutbox>();
        outbox_ = outbox.get();
        sender_ = outbox;
    } else {
        outbox_ = dynamic_cast<DevOutbox*>(sender_.get());
    }
}

GameServer::~GameServer() { stop(); }

int GameServer::start() {
    if (started_) return port_;
    checkDevAddress(config_);
    ensureSodium();
    calendar_ = std::make_unique<Calendar>(config_.timezone);
    std::filesystem::create_directories(config_.dataDir);
    StorageOptions so;
    so.readConnections = config_.readConnections;
    so.synchronousFull = config_.syncFull;
    so.modules.push_back({"social", socialMigrations()});
    so.modules.push_back({"ad_rewards", adRewardMigrations()});
    so.modules.push_back({"social_accounts", socialAccountMigrations()});
    so.modules.push_back({"web", webMigrations()});
    storage_ = openStorage(config_.databasePath(), so);
    feeds_ = std::make_unique<Feeds>((std::filesystem::path(config_.dataDir) / "cron").string());
    router_ = std::make_unique<Router>();
    http_ = std::make_unique<HttpServer>(config_, *router_);
    port_ = http_->bind();
    std::string url = config_.publicUrl;
    if (url.empty()) url = "http://" + config_.address + ":" + std::to_string(port_) + "/";
    if (url.back() != '/') url.push_back('/');
    services_ = std::make_unique<Services>(Services{config_, *storage_, *clock_, *calendar_, *sender_, *feeds_, url, &GameNumbers::draw, {}, {}});
    services_->accountMerges.push_back(&moveAdRewardClaims);
    registerModules(*router_, *services_);
    tick();  // close days missed while stopped, and publish the feeds before the first request
    started_ = true;
    stopping_ = false;
    http_->start();
    tickThread_ = std::thread([this] { tickLoop(); });
    Log::log("server: listening on " + config_.address + ":" + std::to_string(port_));
    return port_;
}

void GameServer::stop() {
    if (!started_) return;
    {
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopWake_.notify_all();
    if (tickThread_.joinable()) tickThread_.join();
    http_->stop();
    storage_->close();
    started_ = false;
    Log::log("server: stopped");
}

std::string GameServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

Storage& GameServer::storage() { return *storage_; }
Router& GameServer::router() { return *router_; }
Services& GameServer::services() { return *services_; }

void GameServer::tick() {
    std::lock_guard lock(tickMutex_);
    closePastDays(*services_);
    for (const auto& work : services_->periodicWork) work();
    feeds_->regenerate(*services_);
}

namespace {

// A local sandbox's key (the store's receipts, the ad network's rewards): made once for this data
// folder and kept in it, so what earlier runs signed still verifies. It never ships with the game.
std::string localSandboxKey(const std::string& dataDir, const char* name = "sandbox-store.key") {
    const auto file = std::filesystem::path(dataDir) / name;
    std::string key;
    if (std::ifstream in(file); in && std::getline(in, key) && key.size() >= 32) return key;
    std::filesystem::create_directories(dataDir);
    key = randomHex(32);
    const auto temporary = std::filesystem::path(file).concat(".new");
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << key << '\n';
        if (!out.flush()) throw std::runtime_error("cannot write the local store key");
    }
    std::filesystem::permissions(temporary, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::rename(temporary, file);
    return key;
}

}  // namespace

std::unique_ptr<GameServer> startLocalServer(const std::string& dataDir, const std::string& storeKey,
                                             const std::string& adRewardKey, const std::string& socialKey) {
    ServerConfig config;
    config.address = "127.0.0.1";
    config.port = 0;
    config.dataDir = dataDir;
    config.devMode = true;
    config.threads = 8;
    config.readConnections = 2;
    config.storeKey = storeKey.empty() ? localSandboxKey(dataDir) : storeKey;
    config.sandboxStore = true;
    config.adRewardKey = adRewardKey.empty() ? localSandboxKey(dataDir, "sandbox-ads.key") : adRewardKey;
    config.socialKey = socialKey.empty() ? localSandboxKey(dataDir, "sandbox-social.key") : socialKey;
    // The player's own server on the player's own device: one player, nothing to ration and no
    // one to protect from scripted spins (the headless player spins on game time, which runs
    // ahead of the wall clock).
    config.minSpinIntervalMs = 0;
    config.rateAddress = 0;
    config.rateAccount = 0;
    auto server = std::make_unique<GameServer>(config);
    server->start();
    return server;
}

void GameServer::tickLoop() {
    const std::int64_t intervalMs = static_cast<std::int64_t>(config_.feedIntervalSeconds) * 1000;
    std::string day = calendar_->dayOf(clock_->nowMs());
    for (;;) {
        {
            std::unique_lock lock(stopMutex_);
            if (stopWake_.wait_for(lock, std::chrono::milliseconds(250), [&] { return stopping_; })) return;
        }
        const std::int64_t now = clock_->nowMs();
        const std::string today = calendar_->dayOf(now);
        try {
            if (today != day || now - feeds_->generatedMs() >= intervalMs || now < feeds_->generatedMs()) {
                day = today;
                tick();
            }
        } catch (const std::exception& e) {
            Log::error(std::string("server: periodic work failed: ") + e.what());
        }
    }
}

}  // namespace zorvex::server
