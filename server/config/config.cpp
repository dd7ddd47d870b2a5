/*
 * Builds the server's settings from built-in defaults, then the config file, then command-line
 * flags. The command-line reader collects the flags first, loads any file named among them and
 * applies the rest afterwards. File lines and flags go through the same function, which normalizes
 * the key, checks the value and stores it in the ServerConfig, so both sources share names and
 * ranges. Bad input is reported by throwing ConfigError, with file and line added for a config
 * file. The check of dev mode against the listen address is separate and needs the finished
 * settings.
 */
#include "server/config/config.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include <boost/asio/ip/address.hpp>

#include "platform/json/json.h"
#include "platform/text/text.h"

namespace zorvex::server {
namespace {

// Gives both spellings of a key one form, so "data-dir" and "data_dir" reach the same branch of
// applySetting. Letter case is kept, so "Port" is an unknown setting.
std::string normalKey(std::string key) {
    for (char& c : key) {
        if (c == '-') c = '_';
    }
    return key;
}

// Reads a whole decimal integer from lo to hi, both included. The ranges applySetting passes for
// its int fields fit an int, so its casts lose nothing.
long long toInt(const std::string& key, const std::string& v, long long lo, long long hi) {
    long long n = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // from_chars stops at the first character that is not part of the number, so p must have
    // reached the end: "12x" parses as 12 but is refused. Empty text and a number too large for
    // long long come back as an error in ec.
    if (ec != std::errc() || p != v.data() + v.size() || n < lo || n > hi) {
        throw ConfigError("setting " + key + ": expected an integer from " + std::to_string(lo) + " to " +
                          std::to_string(hi) + ", got \"" + v + "\"");
    }
    return n;
}

bool toBool(const std::string& key, const std::string& v) {
    if (v == "1" || v == "true" || v == "yes" || v == "on") return true;
    if (v == "0" || v == "false" || v == "no" || v == "off") return false;
    throw ConfigError("setting " + key + ": expected true or false, got \"" + v + "\"");
}

// Builds one rung of the default ladder, where a rung multiplies or has a value, not both.
// isPercentage follows from value: 0.25 sets it, 0 does not. The percentage field is not set here
// and keeps BonusZone's own default.
BonusZone zone(int score, const char* name, const char* description, int multiplier, float value, int minimum) {
    BonusZone z;
    z.score = score;
    z.name = name;
    z.description = description;
    z.multiplier = multiplier;
    z.isPercentage = value > 0;
    z.value = value;
    z.minimum = minimum;
    return z;
}

// A zone ladder given as a JSON array of zone objects (the feed's own form).
std::vector<BonusZone> zonesFromJson(const std::string& text) {
    const json arr = json::JSONParse(text);
    if (arr.type() != jsonType::_array) throw ConfigError("setting zones: expected a JSON array");
    std::vector<BonusZone> zones;
    for (std::size_t i = 0; i < arr.length(); ++i) {
        const json z = arr.value(i);
        if (z.type() != jsonType::_object) throw ConfigError("setting zones: every zone is an object");
        // Absent keys become 0 or empty text, so {"score": 15} is accepted as a zone without a
        // bonus.
        auto num = [&](const char* k) { return z.has(k) ? z.getNumber(k) : 0.0; };
        auto text = [&](const char* k) { return z.has(k) ? z.getString(k) : std::string(); };
        BonusZone b;
        b.score = static_cast<int>(num("score"));
        b.name = text("name");
        b.description = text("description");
        b.isPercentage = z.has("isPercentage") && z.getBoolean("isPercentage");
        b.value = static_cast<float>(num("value"));
        b.multiplier = static_cast<int>(num("multiplier"));
        b.percentage = static_cast<float>(num("percentage"));
        b.minimum = static_cast<int>(num("minimum"));
        // Compares with the zone read just before: 0, 15, 20 passes and 0, 20, 15 throws. Equal
        // neighbours pass too.
        if (!zones.empty() && b.score < zones.back().score) throw ConfigError("setting zones: thresholds must ascend");
        zones.push_back(b);
    }
    return zones;
}

// Cuts a comma-separated value into trimmed items and drops the empty ones: "a,, b," gives a and
// b. Empty text gives an empty list, which is how a list setting is emptied.
std::vector<std::string> splitList(const std::string& v) {
    std::vector<std::string> out;
    std::stringstream ss(v);
    std::string item;
    while (std::getline(ss, item, ',')) {
        item = std::string(trimmed(item));
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

}  // namespace

// Scores ascend, the same order zonesFromJson demands of a ladder from the settings. The numbers
// repeat what the descriptions promise: for Rocket Zone, 0.25 and 250 correspond to the 25% and
// the 250 points in its text, so text and numbers have to be changed together.
std::vector<BonusZone> defaultZones() {
    return {
        zone(0, "No Bonus", "", 0, 0, 0),
        zone(15, "Double Zone", "Doubles your points|for the round.", 2, 0, 0),
        zone(20, "Triple Zone", "Triples your points|for the round.", 3, 0, 0),
        zone(24, "Quadruple Zone", "Quadruples your points|for the round.", 4, 0, 0),
        zone(27, "Rocket Zone", "The greater of 250 points or enough points to move you|25% of the way toward first place.", 0, 0.25f, 250),
        zone(29, "Super Rocket Zone", "The greater of 500 points or enough points to move you|50% of the way toward first place.", 0, 0.5f, 500),
        zone(31, "Mega Rocket Zone", "The greater of 1,000 points or enough points to move you|75% of the way toward first place.", 0, 0.75f, 1000),
        zone(33, "Zorvex Zone", "You will earn the greater of 2,500 points or enough points|to move you into first place immediately by one point.", 0, 1.0f, 2500),
    };
}

// The product ids follow the pattern applySetting uses for a pack given without one, so the
// setting "5, 15, 40" yields this same list.
std::vector<UndoPack> defaultUndoPacks() {
    return {{5, "zorvex.undos.5"}, {15, "zorvex.undos.15"}, {40, "zorvex.undos.40"}};
}

// Each key is the part of a setting's name after "prize_". applySetting has its own list of the
// same seven names, so a new prize must be added in both places to be configurable.
std::map<std::string, double> defaultPrizes() {
    return {{"jackpot", 10000}, {"daily", 25}, {"second", 10}, {"third", 5},
            {"fourth", 1},      {"global", 1000}, {"weekly", 100}};
}

// Works the path out at each call, so the order in which data_dir and database were set does not
// matter. A given database value is returned unchanged, with any prefix it has.
std::string ServerConfig::databasePath() const {
    if (!database.empty()) return database;
    return dataDir + "/zorvex.db";
}

// Finds the branch for the normalized key and stores the checked value there, so a later call for
// the same key replaces the earlier one. Number and switch branches parse before they assign, so a
// refused value leaves the field as it was. The branches for trusted_proxies, undo_packs and
// undo_cost empty their list first, so a flag's list replaces the file's, and a refused item
// leaves the list partly filled. A key that no branch knows throws.
void applySetting(ServerConfig& c, const std::string& rawKey, const std::string& rawValue) {
    const std::string key = normalKey(std::string(trimmed(rawKey)));
    const std::string v(trimmed(rawValue));
    if (key == "address") c.address = v;
    else if (key == "port") c.port = static_cast<int>(toInt(key, v, 0, 65535));
    else if (key == "threads") c.threads = static_cast<int>(toInt(key, v, 1, 1024));
    else if (key == "io_threads") c.ioThreads = static_cast<int>(toInt(key, v, 0, 256));
    else if (key == "request_timeout") c.requestTimeout = static_cast<int>(toInt(key, v, 1, 3600));
    else if (key == "connections_per_address") c.connectionsPerAddress = static_cast<int>(toInt(key, v, 1, 1000000));
    else if (key == "max_connections") c.maxConnections = static_cast<int>(toInt(key, v, 1, 1000000));
    else if (key == "rate_address") c.rateAddress = static_cast<int>(toInt(key, v, 0, 10000000));
    else if (key == "rate_address_burst") c.rateAddressBurst = static_cast<int>(toInt(key, v, 1, 10000000));
    else if (key == "rate_account") c.rateAccount = static_cast<int>(toInt(key, v, 0, 10000000));
    else if (key == "rate_account_burst") c.rateAccountBurst = static_cast<int>(toInt(key, v, 1, 10000000));
    else if (key == "hash_threads") c.hashThreads = static_cast<int>(toInt(key, v, 1, 256));
    else if (key == "hash_queue") c.hashQueue = static_cast<int>(toInt(key, v, 0, 100000));
    else if (key == "contacts_per_request") c.contactsPerRequest = static_cast<int>(toInt(key, v, 1, 100000));
    else if (key == "contacts_per_account") c.contactsPerAccount = static_cast<int>(toInt(key, v, 1, 10000000));
    else if (key == "dev_off_loopback") c.devOffLoopback = toBool(key, v);
    else if (key == "sandbox_store") c.sandboxStore = toBool(key, v);
    else if (key == "keep_alive_max") c.keepAliveMax = static_cast<int>(toInt(key, v, 1, 1000000));
    else if (key == "keep_alive_timeout") c.keepAliveTimeout = static_cast<int>(toInt(key, v, 1, 3600));
    else if (key == "body_limit") c.bodyLimit = toInt(key, v, 1024, 1LL << 30);
    else if (key == "public_url") c.publicUrl = v;
    else if (key == "trusted_proxies") {
        c.trustedProxies.clear();
        for (const auto& item : splitList(v)) {
            // An address, never a name: what a name resolves to is not what the peer is.
            boost::system::error_code ec;
            boost::asio::ip::make_address(item, ec);
            if (ec) throw ConfigError("trusted_proxies: not an IP address: " + item);
            c.trustedProxies.push_back(item);
        }
    }
    else if (key == "data_dir") c.dataDir = v;
    else if (key == "database") c.database = v;
    else if (key == "single_server") c.singleServer = toBool(key, v);
    else if (key == "read_connections") c.readConnections = static_cast<int>(toInt(key, v, 1, 64));
    else if (key == "sync") {
        // Both words are checked because the next line would take a misspelt one for normal and
        // turn off the syncing of each commit.
        if (v != "full" && v != "normal") throw ConfigError("setting sync: expected full or normal");
        c.syncFull = v == "full";
    } else if (key == "dev") c.devMode = toBool(key, v);
    else if (key == "code_sender") {
        if (v != "outbox") throw ConfigError("setting code_sender: the only sender is \"outbox\"");
        c.codeSender = v;
    } else if (key == "password_hash") {
        if (v != "interactive" && v != "moderate" && v != "sensitive" && v != "min") {
            throw ConfigError("setting password_hash: expected interactive, moderate, sensitive or min");
        }
        c.passwordHash = v;
    } else if (key == "code_ttl") c.codeTtlSeconds = static_cast<int>(toInt(key, v, 30, 86400));
    else if (key == "codes_per_hour") c.codesPerHour = static_cast<int>(toInt(key, v, 1, 1000));
    else if (key == "code_attempts") c.codeAttempts = static_cast<int>(toInt(key, v, 1, 100));
    else if (key == "start_undos") c.startUndos = static_cast<int>(toInt(key, v, 0, 1000000));
    else if (key == "login_free_failures") c.loginFreeFailures = static_cast<int>(toInt(key, v, 0, 1000));
    else if (key == "login_delay_ms") c.loginDelayMs = static_cast<int>(toInt(key, v, 0, 3600000));
    else if (key == "login_max_delay") c.loginMaxDelaySeconds = static_cast<int>(toInt(key, v, 0, 86400));
    else if (key == "login_lock_failures") c.loginLockFailures = static_cast<int>(toInt(key, v, 1, 100000));
    else if (key == "login_address_lock_failures") c.loginAddressLockFailures = static_cast<int>(toInt(key, v, 1, 1000000));
    else if (key == "login_lock_seconds") c.loginLockSeconds = static_cast<int>(toInt(key, v, 1, 7 * 86400));
    else if (key == "timezone") c.timezone = v;
    else if (key == "feed_interval") c.feedIntervalSeconds = static_cast<int>(toInt(key, v, 1, 86400));
    else if (key == "lease_seconds") c.leaseSeconds = static_cast<int>(toInt(key, v, 1, 3600));
    else if (key == "speed_offer_seconds") c.speedOfferSeconds = static_cast<int>(toInt(key, v, 1, 86400));
    else if (key == "speed_seconds") c.speedSeconds = static_cast<int>(toInt(key, v, 1, 3600));
    else if (key == "free_speed_at") c.freeSpeedAtScore = static_cast<int>(toInt(key, v, 1, 32));
    else if (key == "min_spin_interval_ms") c.minSpinIntervalMs = static_cast<int>(toInt(key, v, 0, 60000));
    else if (key == "zones") {
        try {
            c.zones = zonesFromJson(v);
        } catch (const JsonError& e) {
            // loadConfigFile catches ConfigError alone, so a JsonError let through would lose the
            // file name and line number. The zones are assigned after the whole text is read, so a
            // refused ladder leaves the current one in place.
            throw ConfigError(std::string("setting zones: ") + e.what());
        }
    } else if (key == "undo_packs") {
        // "5:zorvex.undos.5, 15:zorvex.undos.15"; a pack without a product id gets zorvex.undos.N
        c.undoPacks.clear();
        for (const auto& item : splitList(v)) {
            const auto colon = item.find(':');
            UndoPack p;
            p.undos = static_cast<int>(toInt(key, std::string(trimmed(item.substr(0, colon))), 1, 100000));
            // "15" becomes zorvex.undos.15, while "15:abc" keeps abc. The item is cut at the first
            // colon, so an id may contain further ones.
            p.productId = colon == std::string::npos ? "zorvex.undos." + std::to_string(p.undos) : std::string(trimmed(item.substr(colon + 1)));
            c.undoPacks.push_back(p);
        }
    } else if (key == "undo_cost") {
        c.undoCost.clear();
        for (const auto& item : splitList(v)) c.undoCost.push_back(static_cast<int>(toInt(key, item, 0, 100000)));
    } else if (key.rfind("prize_", 0) == 0) {
        const std::string name = key.substr(6);
        static const char* known[] = {"jackpot", "daily", "second", "third", "fourth", "global", "weekly"};
        bool ok = false;
        for (const char* k : known) ok = ok || name == k;
        // Checked before the map is touched, because indexing it with an unknown name would add a
        // new prize.
        if (!ok) throw ConfigError("unknown setting: " + key);
        double d = 0;
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
        // The whole value has to be the number: "25$" stops at the sign and is refused, while
        // "0.5" and "0" pass.
        if (ec != std::errc() || p != v.data() + v.size() || d < 0) throw ConfigError("setting " + key + ": expected an amount");
        c.prizes[name] = d;
    } else if (key == "announce_title") c.announceTitle = v;
    else if (key == "announce_message") c.announceMessage = v;
    else if (key == "store_key") c.storeKey = v;
    else if (key == "ad_reward_key") c.adRewardKey = v;
    else if (key == "social_key") c.socialKey = v;
    else if (key == "rewarded_undos_per_day") c.rewardedUndosPerDay = static_cast<int>(toInt(key, v, 0, 1000000));
    else throw ConfigError("unknown setting: " + key);
}

// Judges three settings together, so it has to run after the file and the flags are applied;
// parseCommandLine does not call it. With dev mode off, or dev_off_loopback on, any address
// passes.
void checkDevAddress(const ServerConfig& c) {
    if (!c.devMode || c.devOffLoopback) return;
    boost::system::error_code ec;
    const auto address = boost::asio::ip::make_address(c.address, ec);
    if (c.address == "localhost" || (!ec && address.is_loopback())) return;
    throw ConfigError("dev mode on " + c.address + " would show every confirmation code to that network: listen on "
                      "127.0.0.1, or give dev_off_loopback as well");
}

// Applies each setting as its line is read, on top of what config already holds, so the last of
// two lines with one key wins. When a line throws, the lines before it have already taken effect.
void loadConfigFile(ServerConfig& config, const std::string& path) {
    std::ifstream in(path);
    if (!in) throw ConfigError("cannot read config file " + path);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string t(trimmed(line));
        if (t.empty() || t[0] == '#') continue;
        // The first '=' divides key from value, so a value may contain more of them, as a database
        // URI with parameters does. applySetting trims both halves.
        const auto eq = t.find('=');
        if (eq == std::string::npos) throw ConfigError(path + ":" + std::to_string(number) + ": expected key = value");
        try {
            applySetting(config, t.substr(0, eq), t.substr(eq + 1));
        } catch (const ConfigError& e) {
            // Puts the place in front, as in "game.conf:12: unknown setting: prot". Lines are
            // counted from 1, blank and comment lines included.
            throw ConfigError(path + ":" + std::to_string(number) + ": " + e.what());
        }
    }
}

// Works in two passes, since the file has to be loaded before the flags for these to win wherever
// they stand: with port = 9000 in a.conf, "--port 8080 --config a.conf" ends with 8080. Flags are
// kept in order, so the last of two equal ones wins, and several config files load one after
// another.
CommandLine parseCommandLine(int argc, const char* const argv[]) {
    CommandLine cl;
    std::vector<std::pair<std::string, std::string>> flags;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            cl.help = true;
            continue;
        }
        // These flags may stand alone, so they must not swallow the next argument as their value.
        // "--dev=false" does not match here and takes the general path below, which can switch dev
        // mode off.
        if (arg == "--dev" || arg == "--dev-off-loopback" || arg == "--dev_off_loopback") {
            flags.emplace_back(arg == "--dev" ? "dev" : "dev_off_loopback", "true");
            continue;
        }
        if (arg.rfind("--", 0) != 0) throw ConfigError("unexpected argument: " + arg);
        arg = arg.substr(2);
        std::string value;
        const auto eq = arg.find('=');
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        } else {
            // Without '=' the value is the next argument, whatever it looks like; the test keeps
            // the index within argv when the flag comes last.
            if (i + 1 >= argc) throw ConfigError("flag --" + arg + " needs a value");
            value = argv[++i];
        }
        flags.emplace_back(normalKey(arg), value);
    }
    for (const auto& [k, v] : flags) {
        if (k == "config") loadConfigFile(cl.config, v);
    }
    for (const auto& [k, v] : flags) {
        // config is skipped because applySetting has no such key and would throw. For the same
        // reason a config file cannot name another one.
        if (k != "config") applySetting(cl.config, k, v);
    }
    return cl;
}

// The text is typed by hand and takes nothing from ServerConfig, so a new setting or a changed
// default has to be entered here too. It is a raw string: line breaks and indentation are printed
// as they stand.
std::string helpText() {
    return R"(zorvex-server: the Zorvex reference game server

usage: zorvex-server [--config FILE] [--dev [--dev-off-loopback]] [--SETTING VALUE ...]

Every setting may be given in the config file as "setting = value" or as a flag
"--setting value" (flags win). Settings and defaults:

  address              listen address (127.0.0.1)
  port                 listen port; 0 picks a free one (0)
  threads              request threads running the actions; an open connection holds none (64)
  io_threads           network threads, each with its own listener; 0: one per core, at most 8 (0)
  keep_alive_max       requests per kept-alive connection (1000)
  keep_alive_timeout   seconds an idle connection stays open (5)
  request_timeout      seconds for a whole request, head and body, once its first byte came (10)
  body_limit           largest request body in bytes; a larger Content-Length gets 413 unread (8388608)
  connections_per_address  open connections from one address, IPv6 by /64 (256)
  max_connections      open connections in all (10000)
  rate_address, rate_address_burst   requests a second and burst from one address (100, 400; 0: off)
  rate_account, rate_account_burst   requests a second and burst of one user key (20, 80; 0: off)
  public_url           base address written into answers (http://ADDRESS:PORT/)
  trusted_proxies      balancers' addresses, comma-separated: from them the client is the last X-Forwarded-For address (none)
  data_dir             data folder: database, feeds, portraits (zorvex-data)
  database             sqlite:PATH (a SQLite file) or postgresql://USER@HOST:PORT/DB?...
                       (a PostgreSQL server; a libpq URI) (sqlite:DATA_DIR/zorvex.db)
  read_connections     database read connections (4)
  sync                 full: fsync every commit; normal: only at checkpoints (full)
  single_server        PostgreSQL: this server is the database's only writer, so it may keep
                       players' keys and games in memory (SQLite always does) (false)
  dev                  development mode: codes go to the dev outbox, dev pages answer on
                       loopback; refused on another address without dev_off_loopback (false)
  dev_off_loopback     allow dev mode on an address other than loopback: the second flag (false)
  code_sender          where confirmation codes go (outbox)
  password_hash        argon2id limits: interactive, moderate, sensitive, min (interactive)
  code_ttl             seconds a confirmation code stays valid (600)
  codes_per_hour       confirmation codes per phone per hour (5)
  code_attempts        wrong codes before a code is void (5)
  start_undos          undos of a new account (3)
  login_free_failures  failed sign-ins of a name or an address before delays start (5)
  login_delay_ms       first delay after those; each further failure doubles it (1000)
  login_max_delay      longest delay between sign-in attempts, seconds (60)
  login_lock_failures  failed sign-ins of one name that lock it out (30)
  login_address_lock_failures  failed sign-ins from one address that lock it out (100)
  login_lock_seconds   lock-out window; a count is also forgotten after it (900)
  hash_threads         threads hashing passwords (2)
  hash_queue           passwords waiting for a hash thread; past that "busy, try again" (16)
  timezone             the game day's time zone (America/New_York)
  feed_interval        seconds between feed regenerations (10)
  lease_seconds        how long the periodic work's lease lasts; a dead holder's is taken over after it (5)
  speed_offer_seconds  how long a tile ending in 33 offers speed play (7200)
  speed_seconds        length of a speed play (33)
  free_speed_at        filled slots that earn the free speed play (9)
  min_spin_interval_ms least milliseconds between two spins of one game; faster ones are refused (500)
  zones                bonus zones as a JSON array of zone objects (built-in ladder)
  undo_packs           undo packs "N:PRODUCT_ID, ..." (5, 15 and 40)
  undo_cost            undo prices shown in the feed (1,2,3)
  prize_jackpot, prize_daily, prize_second, prize_third, prize_fourth,
  prize_global, prize_weekly   prize amounts in dollars
  announce_title, announce_message   text shown to a player who is not signed in
  store_key            key of the sandbox store's receipt signatures (none: purchases are refused)
  ad_reward_key        key of the sandbox ad network's reward callbacks (none: rewards are refused)
  social_key           key of the sandbox social network's access tokens (none: social sign-in is refused)
  rewarded_undos_per_day  undos that ad rewards may credit a player in a game day (10)
  sandbox_store        accept sandbox store receipts (on in dev mode, off otherwise)
  contacts_per_request, contacts_per_account   phone numbers of one "send_contacts", and of one
                       account in all (500, 5000)
)";
}

}  // namespace zorvex::server
