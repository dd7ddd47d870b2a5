// zorvex-load: a loopback load test of the reference server.
//
// Starts the server in a child process of its own on 127.0.0.1 (so the players' work is not the
// server's) and drives it with many simulated players from this process, each on its own
// kept-alive connection: sign up by phone and confirm the number with the code from the dev
// outbox (which gives the starting undos), then play whole rounds (newgame, then getnumber with a
// legal tile chosen with the game's own placement rule) until time runs out; players spend their
// undos when a round is lost. In the same run, right before and right after the game load, it
// measures the raw commit rates of the same database (single-row transactions, and 100-row
// transactions) with the server's own durability settings, and fetches "cron/payload.json" from a
// few more connections, under the load and alone; when nginx is installed it serves the same
// bytes from nginx for comparison (server/deploy/nginx-feed.conf). Everything is bounded in time
// and stops by itself. With --server URL it drives a server elsewhere instead (a balancer, say);
// --database then names that server's database for the commit rates.
#include <curl/curl.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/rules/board_rules.h"
#include "platform/json/json.h"
#include "platform/log.h"
#include "server/main/game_server.h"
#include "server/storage/storage.h"
#include "tools/zorvex-load/day_fill.h"

namespace {

using Clock = std::chrono::steady_clock;
using zorvex::json;

struct Options {
    int players = 64;
    int feedClients = 8;
    double seconds = 10;        // the game load (and the feed under load)
    double feedSeconds = 3;     // the feed alone, then nginx alone
    double commitSeconds = 1.5; // each raw commit loop (single-row, 100-row), before and after the load
    long maxExchanges = 0;      // stop the game load after this many getnumber exchanges (0: no limit)
    bool syncFull = true;       // the server's default
    std::string dataDir;        // default: a fresh temporary folder, removed at the end
    std::string database;       // the server's database setting (default: SQLite in the data folder)
    std::string server;         // a running server to drive instead of one in this process
    int threads = 0;            // request threads of the in-process server (0: one a connection)
    int ioThreads = 0;          // network threads of the in-process server (0: the server's default)
    int dayPlayers = 0;         // other players with a round ended today, written before the load
    int writerConnections = 0;  // PostgreSQL writer connections of the in-process server (0: its default)
};

void usage() {
    std::puts(
        "zorvex-load [options]\n"
        "  --players N         simulated players, one connection each (64); also --clients\n"
        "  --feed-clients N    connections fetching cron/payload.json (8; 0: no feed at all)\n"
        "  --seconds S         length of the game load (10)\n"
        "  --feed-seconds S    length of each feed-only measurement (3)\n"
        "  --commit-seconds S  length of each raw commit loop, before and after the load (1.5)\n"
        "  --max-exchanges N   stop the game load after N getnumber exchanges (no limit)\n"
        "  --sync full|normal  SQLite synchronous setting for the server and the commit loop (full)\n"
        "  --data-dir DIR      where the database goes (a temporary folder, removed afterwards)\n"
        "  --database URL      the server's database, e.g. postgresql://... (SQLite in the data folder);\n"
        "                      the raw commit loops run on the same database server\n"
        "  --server URL        drive the server at URL (127.0.0.1) instead of one started here\n"
        "                      (start it with --dev --min_spin_interval_ms 0 --rate-address 0\n"
        "                      --rate-account 0 and enough --connections-per-address: the players\n"
        "                      read their codes from the dev outbox, spin without pause and are\n"
        "                      not refused as a flood)\n"
        "  --threads N         request threads of the server started here (one per connection)\n"
        "  --io-threads N      network threads of the server started here (its default)\n"
        "  --writer-connections N  PostgreSQL writer connections of the server started here (its default)\n"
        "  --day-players N     before the timed part, write N other players who each ended a round\n"
        "                      today (through the server's storage; with --server, into --database)");
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error("missing value after " + a);
            return argv[++i];
        };
        if (a == "--players" || a == "--clients") o.players = std::clamp(std::stoi(next()), 1, 2000);
        else if (a == "--feed-clients") o.feedClients = std::clamp(std::stoi(next()), 0, 500);
        else if (a == "--seconds") o.seconds = std::clamp(std::stod(next()), 0.5, 600.0);
        else if (a == "--feed-seconds") o.feedSeconds = std::clamp(std::stod(next()), 0.5, 600.0);
        else if (a == "--commit-seconds") o.commitSeconds = std::clamp(std::stod(next()), 0.2, 600.0);
        else if (a == "--max-exchanges") o.maxExchanges = std::max(0L, std::stol(next()));
        else if (a == "--sync") {
            const std::string v = next();
            if (v != "full" && v != "normal") throw std::runtime_error("--sync takes full or normal");
            o.syncFull = v == "full";
        } else if (a == "--data-dir") o.dataDir = next();
        else if (a == "--database") o.database = next();
        else if (a == "--server") {
            o.server = next();
            if (o.server.rfind("http://127.0.0.1:", 0) != 0 && o.server.rfind("http://localhost:", 0) != 0) {
                throw std::runtime_error("--server must be a loopback address (http://127.0.0.1:PORT/)");
            }
            if (o.server.back() != '/') o.server.push_back('/');
        } else if (a == "--threads") o.threads = std::clamp(std::stoi(next()), 1, 4096);
        else if (a == "--io-threads") o.ioThreads = std::clamp(std::stoi(next()), 1, 256);
        else if (a == "--writer-connections") o.writerConnections = std::clamp(std::stoi(next()), 1, 64);
        else if (a == "--day-players") o.dayPlayers = std::clamp(std::stoi(next()), 0, 1000000);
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

// CPU time (user and system) this process has used, all its threads.
double ownCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

// CPU time a running child has used so far, from /proc (getrusage sees a child only once it is
// reaped); -1 when it cannot be read.
double childCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return -1;
    // The name (field 2) may hold spaces: count fields after its closing parenthesis.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int n = 3; rest >> field; ++n) {
        if (n == 14) utime = std::stoull(field);
        if (n == 15) {
            stime = std::stoull(field);
            return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
        }
    }
    return -1;
}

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
// Commit counts of the servers behind `base` from their dev page, by server: asked a few times,
// so that a balancer hands the question to each of them.
struct ServerCommits {
    std::string id;
    std::uint64_t commits = 0, writes = 0;
};
std::vector<ServerCommits> remoteCommits(const std::string& base, int asks) {
    std::vector<ServerCommits> seen;
    for (int i = 0; i < asks; ++i) {
        Http http(base);
        if (!http.get("dev/storage")) continue;
        try {
            const json doc = json::JSONParse(http.body());
            ServerCommits c{doc.getString("server"), static_cast<std::uint64_t>(doc.getNumber("commits")),
                            static_cast<std::uint64_t>(doc.getNumber("writes"))};
            if (c.id.empty()) continue;
            auto it = std::find_if(seen.begin(), seen.end(), [&](const ServerCommits& s) { return s.id == c.id; });
            if (it == seen.end()) seen.push_back(c);
        } catch (const zorvex::JsonError&) {
        }
    }
    return seen;
}

// One kept-alive connection.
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

// Commit rates of a database measured with nothing else of ours in the way: transactions of
// `rows` single-row inserts each, one after another. Rows per second.
struct CommitRates {
    double single = 0;   // 1-row transactions a second
    double batched = 0;  // rows a second in 100-row transactions
};

// In the server's SQLite configuration (WAL, its synchronous setting), in a file beside its database.
double sqliteCommitRate(const std::filesystem::path& file, bool syncFull, double seconds, int rows) {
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
    long written = 0;
    const auto start = Clock::now();
    while (secondsSince(start) < seconds) {
        exec("BEGIN IMMEDIATE");
        for (int i = 0; i < rows; ++i) {
            sqlite3_bind_int64(insert, 1, written++);
            sqlite3_bind_text(insert, 2, "a single row of a few bytes", -1, SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        exec("COMMIT");
    }
    const double rate = static_cast<double>(written) / secondsSince(start);
    sqlite3_finalize(insert);
    exec("DELETE FROM t");
    sqlite3_close(db);
    return rate;
}

// The same on a PostgreSQL server, each commit flushed as its synchronous_commit says. A batch's
// rows go as one prepared multi-row insert: one round trip, PostgreSQL's real batched rate.
double postgresCommitRate(const std::string& conninfo, double seconds, int rows) {
    PGconn* c = PQconnectdb(conninfo.c_str());
    auto exec = [&](const char* sql) {
        PGresult* r = PQexec(c, sql);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok) throw std::runtime_error(PQerrorMessage(c));
    };
    if (PQstatus(c) != CONNECTION_OK) {
        const std::string msg = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("cannot open the commit database: " + msg);
    }
    exec("SET client_min_messages = warning");
    exec("CREATE TABLE IF NOT EXISTS zorvex_load_commits (id BIGSERIAL PRIMARY KEY, v BIGINT NOT NULL, s TEXT NOT NULL)");
    std::string insert = "INSERT INTO zorvex_load_commits (v, s) VALUES ";
    for (int i = 0; i < rows; ++i) {
        insert += (i ? ", ($" : "($") + std::to_string(2 * i + 1) + ", $" + std::to_string(2 * i + 2) + ")";
    }
    PGresult* prep = PQprepare(c, "ins", insert.c_str(), 2 * rows, nullptr);
    const bool prepared = PQresultStatus(prep) == PGRES_COMMAND_OK;
    PQclear(prep);
    if (!prepared) throw std::runtime_error(PQerrorMessage(c));
    std::vector<std::string> text(static_cast<std::size_t>(rows));
    std::vector<const char*> values(2 * static_cast<std::size_t>(rows));
    long written = 0;
    const auto start = Clock::now();
    while (secondsSince(start) < seconds) {
        exec("BEGIN");
        for (std::size_t i = 0; i < text.size(); ++i) {
            text[i] = std::to_string(written++);
            values[2 * i] = text[i].c_str();
            values[2 * i + 1] = "a single row of a few bytes";
        }
        PGresult* r = PQexecPrepared(c, "ins", 2 * rows, values.data(), nullptr, nullptr, 0);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok) throw std::runtime_error(PQerrorMessage(c));
        exec("COMMIT");
    }
    const double rate = static_cast<double>(written) / secondsSince(start);
    exec("DROP TABLE zorvex_load_commits");
    PQfinish(c);
    return rate;
}

CommitRates commitRates(const Options& o, const std::filesystem::path& root) {
    const bool postgres = zorvex::server::isPostgresDatabase(o.database);
    auto rate = [&](int rows) {
        return postgres ? postgresCommitRate(o.database, o.commitSeconds, rows)
                        : sqliteCommitRate(root / "commits.db", o.syncFull, o.commitSeconds, rows);
    };
    CommitRates r;
    r.single = rate(1);
    r.batched = rate(100);
    return r;
}

// The server in a child process of its own, forked before this process starts any thread. It
// answers the parent on a pipe: its port once listening, its storage figures when asked ('s'),
// and stops when told ('q') or when the parent goes away.
class ServerProcess {
public:
    explicit ServerProcess(const zorvex::server::ServerConfig& config) {
        int toChild[2], toParent[2];
        if (pipe(toChild) != 0 || pipe(toParent) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::close(toChild[1]);
            ::close(toParent[0]);
            serve(config, toChild[0], toParent[1]);
        }
        ::close(toChild[0]);
        ::close(toParent[1]);
        out_ = toChild[1];
        in_ = toParent[0];
        if (!readAll(&port_, sizeof port_, 60000) || port_ <= 0) {
            stop();
            throw std::runtime_error("the server did not start");
        }
    }
    ~ServerProcess() { stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    zorvex::server::StorageStats stats() {
        zorvex::server::StorageStats st;
        const char ask = 's';
        if (::write(out_, &ask, 1) != 1 || !readAll(&st, sizeof st, 10000)) return {};
        return st;
    }
    // Stops it (a clean stop, then SIGKILL after 10 s) and reaps it, by its process id.
    void stop() {
        if (pid_ <= 0) return;
        const char quit = 'q';
        if (::write(out_, &quit, 1) != 1) ::kill(pid_, SIGTERM);
        ::close(out_);
        int status = 0;
        for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        ::close(in_);
        pid_ = -1;
    }

private:
    [[noreturn]] static void serve(const zorvex::server::ServerConfig& config, int in, int out) {
        int port = -1;
        std::unique_ptr<zorvex::server::GameServer> server;
        try {
            server = std::make_unique<zorvex::server::GameServer>(config);
            port = server->start();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "zorvex-load: the server failed: %s\n", e.what());
        }
        if (::write(out, &port, sizeof port) != sizeof port || !server) _exit(1);
        char c = 0;
        while (::read(in, &c, 1) == 1 && c == 's') {
            const zorvex::server::StorageStats st = server->storage().stats();
            if (::write(out, &st, sizeof st) != sizeof st) break;
        }
        server->stop();
        _exit(0);
    }
    bool readAll(void* to, std::size_t n, int timeoutMs) {
        auto* p = static_cast<char*>(to);
        while (n > 0) {
            pollfd f{in_, POLLIN, 0};
            if (poll(&f, 1, timeoutMs) != 1) return false;
            const ssize_t got = ::read(in_, p, n);
            if (got <= 0) return false;
            p += got;
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int in_ = -1;
    int port_ = 0;
};

// A free port on 127.0.0.1 (the kernel's choice, released again for the caller to bind).
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
        port = ntohs(a.sin_port);
    }
    if (fd >= 0) ::close(fd);
    return port;
}

// nginx serving the folder `root` on 127.0.0.1 with server/deploy/nginx-feed.conf, in the
// foreground as a child of this process, stopped by its process id. Not started when nginx is
// not installed.
class Nginx {
public:
    Nginx(const std::filesystem::path& root, const std::filesystem::path& work) {
        const char* candidates[] = {"/usr/sbin/nginx", "/usr/bin/nginx"};
        std::string binary;
        for (const char* c : candidates) {
            if (::access(c, X_OK) == 0) binary = c;
        }
        if (binary.empty()) return;
        std::ifstream in(std::filesystem::path(ZORVEX_SOURCE_DIR) / "server/deploy/nginx-feed.conf");
        std::stringstream text;
        text << in.rdbuf();
        std::string conf = text.str();
        port_ = freePort();
        auto replace = [&](const std::string& from, const std::string& to) {
            for (auto at = conf.find(from); at != std::string::npos; at = conf.find(from, at + to.size())) conf.replace(at, from.size(), to);
        };
        replace("@PORT@", std::to_string(port_));
        replace("@ROOT@", root.string());
        replace("@WORK@", work.string());
        std::filesystem::create_directories(work);
        const auto confFile = work / "nginx.conf";
        std::ofstream(confFile) << conf;
        pid_ = fork();
        if (pid_ == 0) {
            ::execl(binary.c_str(), binary.c_str(), "-q", "-p", work.c_str(), "-c", confFile.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Ready once it answers.
        for (int i = 0; i < 50; ++i) {
            Http http(url());
            if (http.get("payload.json")) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        stop();
    }
    ~Nginx() { stop(); }
    bool running() const { return pid_ > 0; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGQUIT);  // a graceful stop of the master and its workers
        int status = 0;
        for (int i = 0; i < 50 && waitpid(pid_, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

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
    const bool postgres = zorvex::server::isPostgresDatabase(o.database);

    zorvex::server::ServerConfig config;
    config.dataDir = (root / "server").string();
    config.syncFull = o.syncFull;
    config.database = o.database;
    // Request threads as many as connections unless told (every player waits on its commit).
    config.threads = o.threads > 0 ? o.threads : o.players + o.feedClients + 4;
    config.ioThreads = o.ioThreads;
    if (o.writerConnections > 0) config.writerConnections = o.writerConnections;
    config.keepAliveMax = 1000000;
    // Every simulated player plays from 127.0.0.1 as fast as the server answers: far past what
    // one address or one account may do in a real deployment.
    config.connectionsPerAddress = o.players + o.feedClients + 64;
    config.rateAddress = 0;
    config.rateAccount = 0;
    config.feedIntervalSeconds = 10;
    config.minSpinIntervalMs = 0;  // the load's players spin as fast as the server answers
    config.devMode = true;         // the players read their confirmation codes from the dev outbox
    if (o.dayPlayers > 0) {
        if (!o.server.empty() && o.database.empty()) {
            throw std::runtime_error("--day-players with --server needs that server's --database");
        }
        std::printf("filling the day with %d other players ...\n", o.dayPlayers);
        std::fflush(stdout);
        fs::create_directories(config.dataDir);
        const auto t0 = Clock::now();
        const std::string day = zorvex::load::fillDay(config, o.dayPlayers);
        std::printf("  %s filled in %.1f s (not timed)\n", day.c_str(), secondsSince(t0));
    }
    // Forked before this process has a thread (the day's storage above is closed, its threads joined).
    std::unique_ptr<ServerProcess> server;
    if (o.server.empty()) server = std::make_unique<ServerProcess>(config);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::string base = server ? "http://127.0.0.1:" + std::to_string(server->port()) + "/" : o.server;
    auto storageStats = [&] { return server ? server->stats() : zorvex::server::StorageStats{}; };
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

    // The database's own commit rates right before the load and right after it, on the same
    // database server (or file system) with the same durability.
    std::printf("commit loops: %.1f s each ...\n", o.commitSeconds);
    std::fflush(stdout);
    const CommitRates before = commitRates(o, root);

    std::printf("game load: %d players and %d feed connections for %.1f s ...\n", o.players, o.feedClients, o.seconds);
    std::fflush(stdout);
    const auto statsBefore = storageStats();
    // Another server's commit counts, from its dev page (each server behind a balancer, by its id).
    const std::vector<ServerCommits> remoteBefore = server ? std::vector<ServerCommits>{} : remoteCommits(base, 16);
    const double serverCpuBefore = server ? childCpuSeconds(server->pid()) : -1;
    const double ownCpuBefore = ownCpuSeconds();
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
    const double ownCpu = ownCpuSeconds() - ownCpuBefore;
    const double serverCpuAfter = server ? childCpuSeconds(server->pid()) : -1;
    const double serverCpu = serverCpuBefore >= 0 && serverCpuAfter >= 0 ? serverCpuAfter - serverCpuBefore : -1;
    const auto statsAfter = storageStats();
    const std::vector<ServerCommits> remoteAfter = server ? std::vector<ServerCommits>{} : remoteCommits(base, 16);

    std::printf("commit loops again ...\n");
    std::fflush(stdout);
    const CommitRates after = commitRates(o, root);

    long exchanges = 0, rounds = 0, undosUsed = 0, failures = 0;
    std::vector<float> latency;
    for (auto& st : stats) {
        exchanges += st.exchanges;
        rounds += st.rounds;
        undosUsed += st.undos;
        failures += st.failures;
        latency.insert(latency.end(), st.latencyMs.begin(), st.latencyMs.end());
    }
    const double getnumberRate = static_cast<double>(exchanges) / loadSeconds;
    const float p50 = percentile(latency, 0.50);
    const float p99 = percentile(latency, 0.99);

    long feedAloneFailures = 0;
    double feedAlone = 0;
    if (o.feedClients > 0) {
        std::printf("feed alone: %d connections for %.1f s ...\n", o.feedClients, o.feedSeconds);
        std::fflush(stdout);
        feedAlone = fetchRate(base, "cron/payload.json", o.feedClients, o.feedSeconds, feedBytes, feedAloneFailures);
    }

    // The same bytes from nginx, over as many connections.
    const fs::path staticDir = root / "static";
    fs::create_directories(staticDir);
    {
        Http http(base);
        if (!http.get("cron/payload.json")) throw std::runtime_error("cannot fetch cron/payload.json");
        std::ofstream(staticDir / "payload.json", std::ios::binary) << http.body();
    }
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
    double nginxRate = 0;
    std::size_t nginxBytes = 0;
    long nginxFailures = 0;
    if (o.feedClients > 0) {
        Nginx nginx(staticDir, root / "nginx");
        if (nginx.running()) {
            std::printf("nginx: %d connections for %.1f s ...\n", o.feedClients, o.feedSeconds);
            std::fflush(stdout);
            nginxRate = fetchRate(nginx.url(), "payload.json", o.feedClients, o.feedSeconds, nginxBytes, nginxFailures);
        }
    }
    if (server) server->stop();
    curl_global_cleanup();

    auto commits = statsAfter.commits - statsBefore.commits;
    auto writes = statsAfter.writes - statsBefore.writes;
    // Another server's: summed over the servers seen both before and after the load.
    std::size_t remoteServers = 0;
    for (const ServerCommits& a : remoteAfter) {
        for (const ServerCommits& b : remoteBefore) {
            if (a.id != b.id) continue;
            commits += a.commits - b.commits;
            writes += a.writes - b.writes;
            ++remoteServers;
        }
    }
    const double batchedMean = (before.batched + after.batched) / 2;
    std::printf("\n");
    const char* db = postgres ? "PostgreSQL" : (o.syncFull ? "SQLite synchronous=FULL, WAL" : "SQLite synchronous=NORMAL, WAL");
    if (server) {
        std::printf("%s; %d players, %d feed connections, server threads %d, players in their own process\n", db, o.players,
                    o.feedClients, config.threads);
        if (postgres) std::printf("writer connections %d\n", config.writerConnections);
    } else {
        std::printf("server %s; %d players, %d feed connections; commit loops on %s\n", base.c_str(), o.players, o.feedClients,
                    o.database.empty() ? "a SQLite file here (pass --database for the server's own)" : db);
    }
    if (o.dayPlayers > 0) std::printf("today's board holds %d other players besides these\n", o.dayPlayers);
    std::printf("getnumber exchanges      %10ld in %.1f s, %ld rounds, %ld undos, %ld failures\n", exchanges, loadSeconds,
                rounds, undosUsed, failures);
    std::printf("getnumber rate           %10.0f /s   latency p50 %.2f ms, p99 %.2f ms\n", getnumberRate, p50, p99);
    if (server || remoteServers > 0) {
        std::printf("server commits           %10llu for %llu request writes (%.1f writes a commit)", static_cast<unsigned long long>(commits),
                    static_cast<unsigned long long>(writes), commits ? static_cast<double>(writes) / static_cast<double>(commits) : 0.0);
        if (!server) std::printf(", %zu server%s", remoteServers, remoteServers == 1 ? "" : "s");
        std::printf("\n");
    } else {
        std::printf("server commits           not known: the server has no dev/storage page (start it with --dev)\n");
    }
    // Cores: CPU seconds over the load's wall-clock seconds.
    if (serverCpu >= 0) {
        std::printf("CPU during the game load server %.2f cores (%.1f s), load players %.2f cores (%.1f s)\n", serverCpu / loadSeconds,
                    serverCpu, ownCpu / loadSeconds, ownCpu);
    } else {
        std::printf("CPU during the game load load players %.2f cores (%.1f s); the server's is not known here (%s)\n",
                    ownCpu / loadSeconds, ownCpu, server ? "its /proc entry could not be read" : "it runs elsewhere");
    }
    std::printf("raw single-row commits   %10.0f /s before the load, %.0f /s after\n", before.single, after.single);
    std::printf("raw 100-row commits      %10.0f rows/s before the load, %.0f rows/s after\n", before.batched, after.batched);
    std::printf("  ratio getnumber / 100-row rows       %6.2fx (goal >= 0.3x)\n", getnumberRate / batchedMean);
    std::printf("  ratio getnumber / single-row commits %6.2fx\n", getnumberRate / ((before.single + after.single) / 2));
    if (o.feedClients == 0) {
        std::printf("feed                     not measured (--feed-clients 0)\n");
    } else {
        std::printf("feed under the game load %10.0f /s   (%zu bytes, %ld failures)\n", feedUnderLoad, feedBytes, feedFailures);
        std::printf("feed alone               %10.0f /s   (%ld failures)\n", feedAlone, feedAloneFailures);
    }
    if (o.feedClients == 0) {
    } else if (nginxRate > 0) {
        std::printf("nginx, the same bytes    %10.0f /s   (%zu bytes, %ld failures)\n", nginxRate, nginxBytes, nginxFailures);
        std::printf("  ratio feed alone / nginx             %6.2fx (goal >= 0.5x)\n", feedAlone / nginxRate);
    } else {
        std::printf("nginx                    not installed (scripts/install-deps.sh installs it): no comparison\n");
    }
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
