#pragma once
// Settings of the reference server. Every setting can come from a config file ("key = value"
// lines, '#' starts a comment) and from a command-line flag of the same name ("--key value" or
// "--key=value"; '-' and '_' are interchangeable). Flags win over the file.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/records/bonus_zone.h"

namespace zorvex::server {

struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct UndoPack {
    int undos = 0;
    std::string productId;
};

// The default bonus-zone ladder, undo packs and prizes.
std::vector<BonusZone> defaultZones();
std::vector<UndoPack> defaultUndoPacks();
std::map<std::string, double> defaultPrizes();

struct ServerConfig {
    // Network.
    std::string address = "127.0.0.1";
    int port = 0;                       // 0: any free port (reported once listening)
    int threads = 64;                   // request threads: run the actions (a connection holds none)
    int ioThreads = 0;                  // network threads, each with its own listener; 0: by the cores
    int keepAliveMax = 1000;            // requests per kept-alive connection
    int keepAliveTimeout = 5;           // seconds an idle connection stays open
    int requestTimeout = 10;            // seconds for a whole request, head and body, once begun
    std::int64_t bodyLimit = 8 << 20;   // largest request body, bytes
    int connectionsPerAddress = 256;    // open connections from one address (IPv6: one /64)
    int maxConnections = 10000;         // open connections in all
    // Requests a second (sustained) and burst, per address and per account (user key); 0: no limit.
    int rateAddress = 100;
    int rateAddressBurst = 400;
    int rateAccount = 20;
    int rateAccountBurst = 80;
    std::string publicUrl;              // base address written into answers; default http://address:port/
    // Addresses of load balancers in front. A connection from one of them speaks for the client
    // that the balancer names last in X-Forwarded-For (the address it appended itself): rate
    // limits, the sign-in throttle and the loopback-only pages go by that client. From any other
    // peer the header is ignored.
    std::vector<std::string> trustedProxies;

    // Storage.
    std::string dataDir = "zorvex-data";
    std::string database;               // sqlite:PATH, a bare SQLite path or postgresql://...; default <dataDir>/zorvex.db
    int readConnections = 4;
    bool syncFull = true;               // fsync each commit
    bool singleServer = false;          // PostgreSQL: no other server writes this database

    // Mode.
    bool devMode = false;               // local/dev: codes go to the readable outbox
    bool devOffLoopback = false;        // allow dev mode on an address other than loopback
    std::string codeSender = "outbox";  // where confirmation codes go: "outbox"

    // Accounts.
    std::string passwordHash = "interactive";  // argon2id limits: interactive, moderate, sensitive, min
    int codeTtlSeconds = 600;
    int codesPerHour = 5;
    int codeAttempts = 5;
    int startUndos = 3;
    // Failed sign-ins by user name, counted per name and per address: the first few are free,
    // then each further attempt waits twice as long as the one before (up to the longest
    // delay), and after the lock-out count every attempt is refused for the lock-out window.
    // A count is forgotten once a lock-out window passes without a failure.
    int loginFreeFailures = 5;
    int loginDelayMs = 1000;
    int loginMaxDelaySeconds = 60;
    int loginLockFailures = 30;          // per user name
    int loginAddressLockFailures = 100;  // per address
    int loginLockSeconds = 900;
    int hashThreads = 2;                // threads hashing passwords (argon2id)
    int hashQueue = 16;                 // passwords waiting for them; past that: "busy, try again"

    // Games.
    std::string timezone = "America/New_York";
    int feedIntervalSeconds = 10;
    // The day close, the feeds and challenge expiry run on one server at a time, the holder of a
    // lease in the database; it renews it every third of this, and when it dies another server
    // takes over once this has passed.
    int leaseSeconds = 5;
    int speedOfferSeconds = 2 * 3600;
    int speedSeconds = 33;
    int freeSpeedAtScore = 9;
    int minSpinIntervalMs = 500;        // least time between two spins of one game (the client's own)
    std::vector<BonusZone> zones = defaultZones();
    std::vector<UndoPack> undoPacks = defaultUndoPacks();
    std::vector<int> undoCost = {1, 2, 3};
    std::map<std::string, double> prizes = defaultPrizes();  // jackpot, daily, ...

    // Shown to a player who is not signed in.
    std::string announceTitle = "Session Invalid";
    std::string announceMessage = "Please log in again.";

    // Store: the key the sandbox store signs receipts with (HMAC-SHA256). Empty: no receipt is
    // accepted. The development value is in the example config and the local-mode settings.
    std::string storeKey;
    // Sandbox receipts are accepted only while the sandbox store is on; unset, it follows devMode.
    std::optional<bool> sandboxStore;
    bool sandboxStoreOn() const { return sandboxStore.value_or(devMode); }

    // Contacts ("send_contacts"): phone numbers one request may carry, and that one account may
    // have sent in all.
    int contactsPerRequest = 500;
    int contactsPerAccount = 5000;

    // Ad rewards: the key the sandbox ad network signs its reward callbacks with (HMAC-SHA256;
    // empty: no reward is credited), and the most undos rewards may credit a player in a game day.
    std::string adRewardKey;

    // Social sign-in: the key the sandbox social network signs its access tokens with
    // (HMAC-SHA256; empty: no social sign-in is accepted). The development value is shared with
    // local mode, like the store key.
    std::string socialKey;
    int rewardedUndosPerDay = 10;

    std::string databasePath() const;
};

// Applies one setting; throws ConfigError for an unknown key or a bad value.
void applySetting(ServerConfig& config, const std::string& key, const std::string& value);
// Refuses (ConfigError) dev mode on an address other than loopback unless devOffLoopback says
// so too: the dev pages hand out every phone's confirmation code.
void checkDevAddress(const ServerConfig& config);
// Reads a config file into `config`.
void loadConfigFile(ServerConfig& config, const std::string& path);

// Result of reading the command line.
struct CommandLine {
    ServerConfig config;
    bool help = false;
};
// "--config FILE" is read first, then every other flag in order. Throws ConfigError.
CommandLine parseCommandLine(int argc, const char* const argv[]);
std::string helpText();

}  // namespace zorvex::server
