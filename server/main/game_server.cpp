#include "server/main/game_server.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/log.h"
#include "server/accounts/code_sender.h"
#include "server/accounts/social_login.h"
#include "server/core/calendar.h"
#include "server/core/random.h"
#include "server/core/ranking.h"
#include "server/core/services.h"
#include "server/game/days.h"
#include "server/game/feeds.h"
#include "server/http/http_server.h"
#include "server/http/router.h"
#include "server/social/social.h"
#include "server/storage/lease.h"
#include "server/storage/storage.h"
#include "server/tables/ad_rewards.h"
#include "server/tables/player_cache.h"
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
    // Named for the logs by process and a random part, unique among the servers of a database.
    lease_ = std::make_unique<Lease>("periodic", std::to_string(::getpid()) + "-" + randomHex(6),
                                     static_cast<std::int64_t>(config_.leaseSeconds) * 1000);
    router_ = std::make_unique<Router>();
    http_ = std::make_unique<HttpServer>(config_, *router_, [clock = clock_] { return clock->nowMs(); });
    port_ = http_->bind();
    std::string url = config_.publicUrl;
    if (url.empty()) url = "http://" + config_.address + ":" + std::to_string(port_) + "/";
    if (url.back() != '/') url.push_back('/');
    // In dev mode every server of the database reads every code (the dev outbox stands in for a
    // gateway that all of them would share).
    CodeSender* codes = sender_.get();
    if (config_.devMode && outbox_) {
        sharedOutbox_ = std::make_unique<SharedOutbox>(*outbox_, *storage_);
        codes = sharedOutbox_.get();
    }
    services_ = std::make_unique<Services>(Services{config_, *storage_, *clock_, *calendar_, *codes, *feeds_, url, &GameNumbers::draw, {}, {}});
    services_->accountMerges.push_back(&moveAdRewardClaims);
    rankings_ = std::make_unique<DayRankings>();
    services_->rankings = rankings_.get();
    // Keys and games in memory only where no other server writes the database.
    if (!isPostgresDatabase(config_.databasePath()) || config_.singleServer) {
        players_ = std::make_unique<PlayerCache>();
        services_->players = players_.get();
    }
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
    // Another server takes the periodic work over at once instead of waiting for the lease to lapse.
    try {
        if (lease_->held()) storage_->write([&](StoreTx& tx) { lease_->releaseIn(tx); });
    } catch (const std::exception& e) {
        Log::error(std::string("server: could not give up the periodic lease: ") + e.what());
    }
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
    // Boards of days no round can end on any more.
    rankings_->dropBefore(Calendar::addDays(calendar_->dayOf(clock_->nowMs()), -1));
    bool held = false;
    try {
        // The day is closed in the transaction that holds the lease: no two servers close one.
        storage_->write([&](StoreTx& tx) {
            held = lease_->holdIn(tx);
            if (held) closePastDays(*services_, tx);
        });
    } catch (...) {
        lease_->forget();
        throw;
    }
    if (!held) {
        leading_ = false;
        feeds_->refresh(*storage_);
        return;
    }
    if (!leading_) Log::log("server: holding the periodic lease as " + lease_->holder());
    leading_ = true;
    // Each guards its own changes with the state it changes (a challenge expires once).
    for (const auto& work : services_->periodicWork) work();
    const FeedDocuments docs = feeds_->build(*services_);
    bool saved = false;
    storage_->write([&](StoreTx& tx) {
        saved = lease_->holdIn(tx);
        if (saved) Feeds::save(tx, docs);
    });
    if (saved) feeds_->install(docs);
    else feeds_->refresh(*storage_);
}

bool GameServer::renewLease() {
    bool held = false;
    try {
        storage_->write([&](StoreTx& tx) { held = lease_->holdIn(tx); });
    } catch (...) {
        lease_->forget();
        throw;
    }
    return held;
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
                                             const std::string& adRewardKey, const std::string& socialKey,
                                             std::shared_ptr<Clock> clock) {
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
    auto server = std::make_unique<GameServer>(config, std::move(clock));
    server->start();
    return server;
}

void GameServer::tickLoop() {
    const std::int64_t intervalMs = static_cast<std::int64_t>(config_.feedIntervalSeconds) * 1000;
    std::string day = calendar_->dayOf(clock_->nowMs());
    auto nextRefresh = std::chrono::steady_clock::now();
    for (;;) {
        {
            std::unique_lock lock(stopMutex_);
            if (stopWake_.wait_for(lock, std::chrono::milliseconds(250), [&] { return stopping_; })) return;
        }
        const std::int64_t now = clock_->nowMs();
        const std::string today = calendar_->dayOf(now);
        try {
            const bool due = today != day || now - feeds_->generatedMs() >= intervalMs || now < feeds_->generatedMs();
            if (lease_->held()) {
                // The holder does the work when it is due and renews the lease in between.
                if (due) {
                    day = today;
                    tick();
                } else if (lease_->renewDue()) {
                    renewLease();
                }
            } else {
                bool free = false;
                storage_->read([&](StoreTx& tx) { free = lease_->takeable(tx); });
                if (free) {
                    // A lapsed lease (its holder died) or a free one: take it and catch up.
                    day = today;
                    tick();
                } else if (std::chrono::steady_clock::now() >= nextRefresh) {
                    nextRefresh = std::chrono::steady_clock::now() + std::chrono::seconds(1);
                    feeds_->refresh(*storage_);
                }
            }
        } catch (const std::exception& e) {
            Log::error(std::string("server: periodic work failed: ") + e.what());
        }
    }
}

}  // namespace zorvex::server
