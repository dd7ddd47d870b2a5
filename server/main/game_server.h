#pragma once
// The reference game server as a library: the zorvex-server program, the client's local mode
// and the tests all run it through this class.
//
//   ServerConfig config;             // 127.0.0.1, port 0 (a free one)
//   config.dataDir = folder;
//   GameServer server(config);
//   int port = server.start();       // listening on its own threads
//   ...                              // http://127.0.0.1:<port>/
//   server.stop();                   // or let the destructor do it
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/config/config.h"
#include "server/core/clock.h"

namespace zorvex::server {

class DevOutbox;
class SharedOutbox;
class CodeSender;
class Storage;
class Router;
class HttpServer;
class Feeds;
class Calendar;
class DayRankings;
class PlayerCache;
class Lease;
struct Services;

class GameServer {
public:
    // `clock`: the server's time (default: the system clock). `sender`: where confirmation codes
    // go (default: the dev outbox, readable through outbox()).
    explicit GameServer(ServerConfig config, std::shared_ptr<Clock> clock = nullptr,
                        std::shared_ptr<CodeSender> sender = nullptr);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Opens the storage, binds the address and starts serving; returns the port. Throws on failure.
    int start();
    // Stops serving, finishes queued writes and closes the storage. Safe to call twice.
    void stop();

    int port() const { return port_; }
    std::string baseUrl() const;  // "http://127.0.0.1:PORT/"
    const ServerConfig& config() const { return config_; }
    DevOutbox* outbox() const { return outbox_; }  // null with another sender
    Storage& storage();
    Router& router();
    Services& services();

    // Runs the periodic work now when this server holds the periodic lease (taking it when it is
    // free or lapsed): closes past days (naming winners), expires challenges and regenerates the
    // feeds. Another server holding it: installs the feeds that server saved last.
    void tick();
    // The lease on the periodic work (its holder name is this server's).
    const Lease& lease() const { return *lease_; }
    Feeds& feeds() { return *feeds_; }

private:
    void tickLoop();
    // Renews the lease, or takes it when lapsed, in a transaction of its own; true when held.
    bool renewLease();

    ServerConfig config_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<CodeSender> sender_;
    DevOutbox* outbox_ = nullptr;
    std::unique_ptr<SharedOutbox> sharedOutbox_;
    std::unique_ptr<Calendar> calendar_;
    std::unique_ptr<Storage> storage_;
    std::unique_ptr<Feeds> feeds_;
    std::unique_ptr<Lease> lease_;
    std::unique_ptr<DayRankings> rankings_;
    std::unique_ptr<PlayerCache> players_;  // null: another server may write the database
    std::unique_ptr<Services> services_;
    std::unique_ptr<Router> router_;
    std::unique_ptr<HttpServer> http_;
    std::thread tickThread_;
    std::mutex tickMutex_;
    std::mutex stopMutex_;
    std::condition_variable stopWake_;
    bool stopping_ = false;
    bool started_ = false;
    bool leading_ = false;  // the last tick held the lease
    int port_ = 0;
};

// The client's local mode: a server on 127.0.0.1 with a free port, its database, feeds and
// portraits in `dataDir`, confirmation codes in the dev outbox (outbox()->setListener to show
// them). Returned started; stop() or destroy it to end it.
// The sandbox store is on; `storeKey` is its receipt key (empty: a key made for this data folder
// and kept in it, config().storeKey, which the client's sandbox store then signs with).
// `adRewardKey` likewise for the sandbox ad network's rewards (config().adRewardKey), and
// `socialKey` for the sandbox social network's access tokens (config().socialKey).
// `clock`: the server's time (default: the system clock).
std::unique_ptr<GameServer> startLocalServer(const std::string& dataDir, const std::string& storeKey = {},
                                             const std::string& adRewardKey = {}, const std::string& socialKey = {},
                                             std::shared_ptr<Clock> clock = nullptr);

// Registers every action and page on the router (server/main/modules.cpp).
void registerModules(Router& router, Services& services);

}  // namespace zorvex::server
