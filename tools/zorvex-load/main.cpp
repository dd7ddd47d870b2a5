// zorvex-load: a loopback load test of the reference server.
//
// Starts the server in this process on 127.0.0.1 and drives it with many simulated players, each
// on its own kept-alive connection: sign up by phone and confirm the number with the code from the
// dev outbox (which gives the starting undos), then play whole rounds (newgame, then
// getnumber with a legal tile chosen with the game's own placement rule) until time runs out.
// In the same run it fetches "cron/payload.json" from a few more connections, measures the raw
// single-row commit rate of the same SQLite configuration, and serves the same feed file from a
// trivial static-file server on the same HTTP library and concurrency, for comparison (no other
// web server is installed here). Players spend their undos when a round is lost. Everything is
// bounded in time and stops by itself. With --server URL it drives a server elsewhere instead
// (the storage figures are then unknown).
#include <curl/curl.h>
#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game/rules/board_rules.h"
#include "platform/json/json.h"
#include "platform/log.h"
#include "server/main/game_server.h"
#include "server/storage/storage.h"

namespace {

using Clock = std::chrono::steady_clock;
using zorvex::json;

struct Options {
    int players = 64;
    int feedClients = 8;
    double seconds = 10;        // the game load (and the feed under load)
    double feedSeconds = 3;     // the feed alone, then the static server alone
    double commitSeconds = 3;   // the raw commit loop
    long maxExchanges = 0;      // stop the game load after this many getnumber exchanges (0: no limit)
    bool syncFull = true;       // the server's default
    std::string dataDir;        // default: a fresh temporary folder, removed at the end
    std::string server;         // a running server to drive instead of one in this process
    int threads = 0;            // request threads of the in-process server (0: one a connection)
    int ioThreads = 0;          // network threads of the in-process server (0: the server's default)
};

void usage() {
    std::puts(
        "zorvex-load [options]\n"
        "  --players N         simulated players, one connection each (64); also --clients\n"
        "  --feed-clients N    connections fetching cron/payload.json (8)\n"
        "  --seconds S         length of the game load (10)\n"
        "  --feed-seconds S    length of each feed-only measurement (3)\n"
        "  --commit-seconds S  length of the raw commit loop (3)\n"
        "  --max-exchanges N   stop the game load after N getnumber exchanges (no limit)\n"
        "  --sync full|normal  SQLite synchronous setting for the server and the commit loop (full)\n"
        "  --data-dir DIR      where the database goes (a temporary folder, removed afterwards)\n"
        "  --server URL        drive the server at URL (127.0.0.1) instead of one in this process\n"
        "                      (start it with --dev --min_spin_interval_ms 0 --rate-address 0\n"
        "                      --rate-account 0 and enough --connections-per-address: the players\n"
        "                      read their codes from the dev outbox, spin without pause and are\n"
        "                      not refused as a flood)\n"
        "  --threads N         request threads of the in-process server (one per connection)\n"
        "  --io-threads N      network threads of the in-process server (its default)");
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error("missing value after " + a);
            return argv[++i];
        };
        if (a == "--players" || a == "--clients") o.players = std::clamp(std::stoi(next()), 1, 2000);
        else if (a == "--feed-clients") o.feedClients = std::clamp(std::stoi(next()), 1, 500);
        else if (a == "--seconds") o.seconds = std::clamp(std::stod(next()), 0.5, 600.0);
        else if (a == "--feed-seconds") o.feedSeconds = std::clamp(std::stod(next()), 0.5, 600.0);
        else if (a == "--commit-seconds") o.commitSeconds = std::clamp(std::stod(next()), 0.2, 600.0);
        else if (a == "--max-exchanges") o.maxExchanges = std::max(0L, std::stol(next()));
        else if (a == "--sync") {
            const std::string v = next();
            if (v != "full" && v != "normal") throw std::runtime_error("--sync takes full or normal");
            o.syncFull = v == "full";
        } else if (a == "--data-dir") o.dataDir = next();
        else if (a == "--server") {
            o.server = next();
            if (o.server.rfind("http://127.0.0.1:", 0) != 0 && o.server.rfind("http://localhost:", 0) != 0) {
                throw std::runtime_error("--server must be a loopback address (http://127.0.0.1:PORT/)");
            }
            if (o.server.back() != '/') o.server.push_back('/');
        } else if (a == "--threads") o.threads = std::clamp(std::stoi(next()), 1, 4096);
        else if (a == "--io-threads") o.ioThreads = std::clamp(std::stoi(next()), 1, 256);
        else if (a == "--help" || a == "-h") {
            usage();
            return false;
        } else {
            throw std::runtime_error("unknown option " + a);
        }
    }
    return true;
}

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// One kept-alive connection.
class Http {
public:
    explicit Http(std::string base) : base_(std::move(base)), curl_(curl_easy_init()) {
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Http::collect);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 10L);
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl_, CURLOPT_TCP_NODELAY, 1L);
    }
    ~Http() { curl_easy_cleanup(curl_); }
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // Returns false on a transport failure or an HTTP error status.
    bool post(const std::string& path, const std::string& form) {
        curl_easy_setopt(curl_, CURLOPT_POST, 1L);
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, form.c_str());
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form.size()));
        return perform(path);
    }
    bool get(const std::string& path) {
        curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
        return perform(path);
    }
    const std::string& body() const { return body_; }

private:
    static size_t collect(char* data, size_t size, size_t n, void* out) {
        static_cast<std::string*>(out)->append(data, size * n);
        return size * n;
    }
    bool perform(const std::string& path) {
        body_.clear();
        const std::string url = base_ + path;
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        if (curl_easy_perform(curl_) != CURLE_OK) return false;
        long status = 0;
        curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
        return status == 200;
    }

    std::string base_;
    CURL* curl_;
    std::string body_;
};

// Confirms a new player's phone number with the code the server sent to its dev outbox, as the
// phone sign-in does; the confirmation gives the starting undos.
bool confirmPhone(Http& http, const std::string& phone, const std::string& key) {
    try {
        if (!http.post("actions/user.php", "action=confirm_phone&phone_number=" + phone + "&userkey=" + key)) return false;
        if (!http.get("dev/outbox?phone=" + phone)) return false;
        const std::string code = json::JSONParse(http.body()).getString("code");
        if (code.empty()) return false;
        if (!http.post("actions/user.php",
                       "action=confirm_phone&phone_number=" + phone + "&confirmation_code=" + code + "&user_key=" + key)) {
            return false;
        }
        return json::JSONParse(http.body()).getString("status") == "success";
    } catch (const zorvex::JsonError&) {
        return false;
    }
}

struct PlayerStats {
    long exchanges = 0;
    long rounds = 0;
    long undos = 0;
    long failures = 0;
    std::vector<float> latencyMs;
};

// Plays whole rounds until `stop`.
void playerLoop(const std::string& base, const std::string& key, const std::atomic<bool>& stop,
                std::atomic<long>& total, long maxExchanges, std::atomic<bool>& stopAll, PlayerStats& st) {
    Http http(base);
    const std::string auth = "&user_key=" + key;
    while (!stop.load(std::memory_order_relaxed)) {
        if (!http.post("actions/game.php", "action=newgame" + auth)) {
            ++st.failures;
            continue;
        }
        json data;
        try {
            data = json::JSONParse(http.body()).getObject("data");
        } catch (const zorvex::JsonError&) {
            ++st.failures;
            continue;
        }
        if (!data.has("gameId")) {
            ++st.failures;
            continue;
        }
        const std::string gameId = "&game_id=" + std::to_string(static_cast<long long>(data.getNumber("gameId")));
        int value = static_cast<int>(data.getNumber("value"));
        zorvex::rules::Board board{};
        bool spin = false;  // after an undo the next number is asked for without a tile
        while (!stop.load(std::memory_order_relaxed)) {
            std::array<int, zorvex::rules::SLOT_COUNT> legal{};
            const int n = spin ? 0 : zorvex::rules::legalSlots(board, value, legal);
            if (n == 0 && !spin) break;  // cannot happen: the server marks such a number with a status
            // The legal slot nearest to where the value sits on an even spread.
            const int ideal = (value - 1) * zorvex::rules::SLOT_COUNT / zorvex::rules::MAXVAL;
            int best = legal[0];
            for (int i = 1; i < n; ++i) {
                if (std::abs(legal[i] - ideal) < std::abs(best - ideal)) best = legal[i];
            }
            if (!spin) board[static_cast<std::size_t>(best)] = value;
            const std::string tile = spin ? std::string() : "&tile=" + std::to_string(best + 1);
            spin = false;
            const auto t0 = Clock::now();
            const bool ok = http.post("actions/game.php", "action=getnumber" + auth + gameId + tile);
            const float ms = static_cast<float>(secondsSince(t0) * 1000.0);
            json reply;
            try {
                if (ok) reply = json::JSONParse(http.body());
            } catch (const zorvex::JsonError&) {
            }
            if (!ok || !reply.has("data")) {
                ++st.failures;
                break;
            }
            ++st.exchanges;
            st.latencyMs.push_back(ms);
            const long done = total.fetch_add(1, std::memory_order_relaxed) + 1;
            if (maxExchanges > 0 && done >= maxExchanges) stopAll.store(true);
            const json d = reply.getObject("data");
            if (d.has("status") && d.has("undos") && http.post("actions/game.php", "action=undo" + auth + gameId)) {
                // Lost with an undo on offer: pay for it while the balance lasts.
                try {
                    if (json::JSONParse(http.body()).has("data")) {
                        ++st.undos;
                        spin = true;
                        continue;
                    }
                } catch (const zorvex::JsonError&) {
                }
            }
            if (d.has("status")) break;  // won or lost: the round is over
            value = static_cast<int>(d.getNumber("value"));
        }
        ++st.rounds;
    }
}

// Fetches `path` over `clients` connections for `seconds`; returns completed fetches per second.
double fetchRate(const std::string& base, const std::string& path, int clients, double seconds, std::size_t& bytes,
                 long& failures, const std::atomic<bool>* externalStop = nullptr) {
    std::atomic<long> done{0};
    std::atomic<long> failed{0};
    std::atomic<std::size_t> size{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&] {
            Http http(base);
            while (!stop.load(std::memory_order_relaxed)) {
                if (http.get(path)) {
                    done.fetch_add(1, std::memory_order_relaxed);
                    size.store(http.body().size(), std::memory_order_relaxed);
                } else {
                    failed.fetch_add(1, std::memory_order_relaxed);
                }
            }
        });
    }
    while (secondsSince(start) < seconds && !(externalStop && externalStop->load())) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop.store(true);
    const double elapsed = secondsSince(start);
    for (auto& t : threads) t.join();
    bytes = size.load();
    failures = failed.load();
    return static_cast<double>(done.load()) / elapsed;
}

// Single-row commits, one transaction each, in the server's SQLite configuration.
double rawCommitRate(const std::filesystem::path& file, bool syncFull, double seconds) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.string().c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open the commit database");
    auto exec = [&](const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(msg);
        }
    };
    exec("PRAGMA journal_mode=WAL");
    exec(syncFull ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    exec("CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, v INTEGER NOT NULL, s TEXT NOT NULL)");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t (v, s) VALUES (?, ?)", -1, &insert, nullptr);
    long commits = 0;
    const auto start = Clock::now();
    while (secondsSince(start) < seconds) {
        exec("BEGIN IMMEDIATE");
        sqlite3_bind_int64(insert, 1, commits);
        sqlite3_bind_text(insert, 2, "a single row of a few bytes", -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        exec("COMMIT");
        ++commits;
    }
    const double rate = static_cast<double>(commits) / secondsSince(start);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return rate;
}

float percentile(std::vector<float>& v, double p) {
    if (v.empty()) return 0;
    const auto k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

int run(const Options& o) {
    namespace fs = std::filesystem;
    const bool temporary = o.dataDir.empty();
    const fs::path root = temporary ? fs::temp_directory_path() / ("zorvex-load-" + std::to_string(std::random_device{}()))
                                    : fs::path(o.dataDir);
    fs::create_directories(root);
    struct Cleanup {
        fs::path p;
        bool on;
        ~Cleanup() {
            std::error_code ec;
            if (on) fs::remove_all(p, ec);
        }
    } cleanup{root, temporary};

    zorvex::Log::setMinimumLevel(zorvex::LogLevel::Warning);  // a log line per request would measure the log
    curl_global_init(CURL_GLOBAL_DEFAULT);

    std::printf("raw commit loop: %.1f s ...\n", o.commitSeconds);
    std::fflush(stdout);
    const double commitRate = rawCommitRate(root / "commits.db", o.syncFull, o.commitSeconds);

    zorvex::server::ServerConfig config;
    config.dataDir = (root / "server").string();
    config.syncFull = o.syncFull;
    // Request threads as many as connections unless told (every player waits on its commit).
    config.threads = o.threads > 0 ? o.threads : o.players + o.feedClients + 4;
    config.ioThreads = o.ioThreads;
    config.keepAliveMax = 1000000;
    // Every simulated player plays from 127.0.0.1 as fast as the server answers: far past what
    // one address or one account may do in a real deployment.
    config.connectionsPerAddress = o.players + o.feedClients + 64;
    config.rateAddress = 0;
    config.rateAccount = 0;
    config.feedIntervalSeconds = 10;
    config.minSpinIntervalMs = 0;  // the load's players spin as fast as the server answers
    config.devMode = true;         // the players read their confirmation codes from the dev outbox
    std::unique_ptr<zorvex::server::GameServer> server;
    if (o.server.empty()) {
        server = std::make_unique<zorvex::server::GameServer>(config);
        server->start();
    }
    const std::string base = server ? server->baseUrl() : o.server;
    auto storageStats = [&] { return server ? server->storage().stats() : zorvex::server::StorageStats{}; };
    // Phone numbers of their own, so that a server that already has players takes these too.
    const unsigned phoneBase = std::random_device{}() % 900000000u;

    std::printf("signing up %d players ...\n", o.players);
    std::fflush(stdout);
    std::vector<std::string> keys(static_cast<std::size_t>(o.players));
    {
        std::vector<std::thread> t;
        std::atomic<int> next{0};
        std::atomic<int> failed{0};
        for (int w = 0; w < std::min(o.players, 16); ++w) {
            t.emplace_back([&] {
                Http http(base);
                for (int i; (i = next.fetch_add(1)) < o.players;) {
                    char phone[16];
                    std::snprintf(phone, sizeof phone, "2%09u", (phoneBase + static_cast<unsigned>(i)) % 1000000000u);
                    json doc;
                    try {
                        if (http.post("actions/user.php", std::string("action=signup&version=1&phone_number=") + phone)) {
                            doc = json::JSONParse(http.body());
                        }
                    } catch (const zorvex::JsonError&) {
                    }
                    if (doc.getString("status") != "success" || !confirmPhone(http, phone, doc.getString("user_key"))) {
                        failed.fetch_add(1);
                        continue;
                    }
                    keys[static_cast<std::size_t>(i)] = doc.getString("user_key");
                }
            });
        }
        for (auto& th : t) th.join();
        if (failed.load() > 0) {
            std::fprintf(stderr, "zorvex-load: %d sign-ups failed\n", failed.load());
            return 1;
        }
    }

    std::printf("game load: %d players and %d feed connections for %.1f s ...\n", o.players, o.feedClients, o.seconds);
    std::fflush(stdout);
    const auto statsBefore = storageStats();
    std::atomic<bool> stop{false};
    std::atomic<long> total{0};
    std::vector<PlayerStats> stats(static_cast<std::size_t>(o.players));
    std::vector<std::thread> players;
    const auto loadStart = Clock::now();
    for (int i = 0; i < o.players; ++i) {
        players.emplace_back([&, i] {
            playerLoop(base, keys[static_cast<std::size_t>(i)], stop, total, o.maxExchanges, stop,
                       stats[static_cast<std::size_t>(i)]);
        });
    }
    std::size_t feedBytes = 0;
    long feedFailures = 0;
    // The feed connections run for the game load's time, in the same run.
    const double feedUnderLoad = fetchRate(base, "cron/payload.json", o.feedClients, o.seconds, feedBytes, feedFailures, &stop);
    stop.store(true);
    for (auto& t : players) t.join();
    const double loadSeconds = secondsSince(loadStart);
    const auto statsAfter = storageStats();

    long exchanges = 0, rounds = 0, undosUsed = 0, failures = 0;
    std::vector<float> latency;
    for (auto& s : stats) {
        exchanges += s.exchanges;
        rounds += s.rounds;
        undosUsed += s.undos;
        failures += s.failures;
        latency.insert(latency.end(), s.latencyMs.begin(), s.latencyMs.end());
    }
    const double getnumberRate = static_cast<double>(exchanges) / loadSeconds;
    const float p50 = percentile(latency, 0.50);
    const float p99 = percentile(latency, 0.99);

    std::printf("feed alone: %d connections for %.1f s ...\n", o.feedClients, o.feedSeconds);
    std::fflush(stdout);
    long feedAloneFailures = 0;
    const double feedAlone = fetchRate(base, "cron/payload.json", o.feedClients, o.feedSeconds, feedBytes, feedAloneFailures);

    // The same file from a trivial static-file server on the same library, with as many threads.
    const fs::path staticDir = root / "static";
    fs::create_directories(staticDir);
    {
        // The feed exactly as the game server serves it now.
        Http http(base);
        if (!http.get("cron/payload.json")) throw std::runtime_error("cannot fetch cron/payload.json");
        std::ofstream(staticDir / "payload.json", std::ios::binary) << http.body();
    }
    httplib::Server files;
    const auto threads = static_cast<std::size_t>(config.threads);
    files.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    files.set_tcp_nodelay(true);
    files.set_keep_alive_max_count(static_cast<std::size_t>(config.keepAliveMax));
    files.set_mount_point("/", staticDir.string());
    const int staticPort = files.bind_to_any_port("127.0.0.1");
    std::thread filesThread([&] { files.listen_after_bind(); });
    std::printf("static server: %d connections for %.1f s ...\n", o.feedClients, o.feedSeconds);
    std::fflush(stdout);
    std::size_t staticBytes = 0;
    long staticFailures = 0;
    const double staticRate = fetchRate("http://127.0.0.1:" + std::to_string(staticPort) + "/", "payload.json",
                                        o.feedClients, o.feedSeconds, staticBytes, staticFailures);
    files.stop();
    filesThread.join();
    if (server) server->stop();
    curl_global_cleanup();

    const auto commits = statsAfter.commits - statsBefore.commits;
    const auto writes = statsAfter.writes - statsBefore.writes;
    std::printf("\n");
    if (server) {
        std::printf("SQLite synchronous=%s, WAL; %d players, %d feed connections, server threads %d\n",
                    o.syncFull ? "FULL" : "NORMAL", o.players, o.feedClients, config.threads);
    } else {
        std::printf("server %s; %d players, %d feed connections; commit loop synchronous=%s\n", base.c_str(), o.players,
                    o.feedClients, o.syncFull ? "FULL" : "NORMAL");
    }
    std::printf("getnumber exchanges      %10ld in %.1f s, %ld rounds, %ld undos, %ld failures\n", exchanges, loadSeconds,
                rounds, undosUsed, failures);
    std::printf("getnumber rate           %10.0f /s   latency p50 %.2f ms, p99 %.2f ms\n", getnumberRate, p50, p99);
    if (server) std::printf("server commits           %10llu for %llu request writes (%.1f writes a commit)\n",
                static_cast<unsigned long long>(commits), static_cast<unsigned long long>(writes),
                commits ? static_cast<double>(writes) / static_cast<double>(commits) : 0.0);
    std::printf("raw single-row commits   %10.0f /s\n", commitRate);
    std::printf("  ratio getnumber / raw commits        %6.2fx (goal >= 1.0x)\n", getnumberRate / commitRate);
    std::printf("feed under the game load %10.0f /s   (%zu bytes, %ld failures)\n", feedUnderLoad, feedBytes, feedFailures);
    std::printf("feed alone               %10.0f /s   (%ld failures)\n", feedAlone, feedAloneFailures);
    std::printf("static-file server       %10.0f /s   (%zu bytes, %ld failures; cpp-httplib, no nginx here)\n", staticRate,
                staticBytes, staticFailures);
    std::printf("  ratio feed alone / static server     %6.2fx (goal >= 0.5x)\n", feedAlone / staticRate);
    return failures > 0 || feedFailures > 0 ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    try {
        if (!parse(argc, argv, o)) return 0;
        return run(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zorvex-load: %s\n", e.what());
        return 1;
    }
}
