// zorvex-load: plays many rounds at once against a reference server over loopback HTTP and
// reports the request rate, latencies and (for a server it starts itself) how many answered
// changes each database commit carried.
//
//   zorvex-load [--clients N] [--seconds S] [--server URL] [--sync full|normal] [--threads N]
//
// Without --server it starts a server in this process on a temporary database.
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/rules/board_rules.h"
#include "net/json/json.h"
#include "platform/log.h"
#include "server/core/game_server.h"
#include "server/storage/storage.h"

namespace {

using namespace zorvex;
using Clock = std::chrono::steady_clock;

class Http {
public:
    explicit Http(std::string base) : base_(std::move(base)), c_(curl_easy_init()) {
        curl_easy_setopt(c_, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(c_, CURLOPT_TIMEOUT, 30L);
        curl_easy_setopt(c_, CURLOPT_TCP_NODELAY, 1L);
        curl_easy_setopt(c_, CURLOPT_WRITEFUNCTION, &Http::sink);
        curl_easy_setopt(c_, CURLOPT_WRITEDATA, &body_);
    }
    ~Http() { curl_easy_cleanup(c_); }
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // Returns the parsed answer, or an undefined node on any failure.
    json post(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields) {
        std::string form;
        for (const auto& [k, v] : fields) {
            char* e = curl_easy_escape(c_, v.c_str(), static_cast<int>(v.size()));
            if (!form.empty()) form += '&';
            form += k + "=" + (e ? e : "");
            curl_free(e);
        }
        const std::string url = base_ + path;
        curl_easy_setopt(c_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c_, CURLOPT_POSTFIELDS, form.c_str());
        body_.clear();
        if (curl_easy_perform(c_) != CURLE_OK) return json();
        try {
            return json::JSONParse(body_);
        } catch (const JsonError&) {
            return json::_string(body_);
        }
    }

private:
    static size_t sink(char* d, size_t s, size_t n, void* out) {
        static_cast<std::string*>(out)->append(d, s * n);
        return s * n;
    }
    std::string base_;
    CURL* c_;
    std::string body_;
};

struct Totals {
    std::atomic<long> requests{0};
    std::atomic<long> failures{0};
    std::atomic<long> rounds{0};
    std::mutex m;
    std::vector<double> latenciesMs;
};

void player(const std::string& url, int id, Clock::time_point end, Totals& t) {
    Http http(url);
    std::vector<double> lat;
    auto timed = [&](const std::string& path, const std::vector<std::pair<std::string, std::string>>& f) {
        const auto a = Clock::now();
        json r = http.post(path, f);
        lat.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
        ++t.requests;
        if (r.type() == jsonType::_undefined) ++t.failures;
        return r;
    };
    const std::string name = "load" + std::to_string(id) + "_" + std::to_string(std::rand() % 100000);
    const json signup = timed("actions/user.php", {{"action", "signup"}, {"username", name}, {"password", "load"},
                                                   {"password_confirm", "load"}, {"email_address", ""}, {"version", "1"}});
    if (signup.type() != jsonType::_string || signup.string_value().size() != 32) return;
    const std::string key = signup.string_value();
    while (Clock::now() < end) {
        json g = timed("actions/game.php", {{"action", "newgame"}, {"user_key", key}});
        if (!g.has("data")) continue;
        const std::string game = std::to_string(static_cast<long long>(g.getObject("data").getNumber("gameId")));
        int pending = static_cast<int>(g.getObject("data").getNumber("value"));
        rules::Board board{};
        bool spin = false;
        while (Clock::now() < end) {
            std::vector<std::pair<std::string, std::string>> f = {{"action", "getnumber"}, {"user_key", key}, {"game_id", game}};
            int tile = 0;
            if (!spin) {
                std::array<int, rules::SLOT_COUNT> slots{};
                const int n = rules::legalSlots(board, pending, slots);
                if (n > 0) tile = slots[static_cast<std::size_t>(n / 2)] + 1;
            }
            if (tile) f.emplace_back("tile", std::to_string(tile));
            const json r = timed("actions/game.php", f);
            if (!r.has("data")) break;
            const json d = r.getObject("data");
            if (tile) board[static_cast<std::size_t>(tile - 1)] = pending;
            spin = false;
            pending = static_cast<int>(d.getNumber("value"));
            if (!d.has("status")) continue;
            if (d.has("undos")) {
                const json u = timed("actions/game.php", {{"action", "undo"}, {"user_key", key}, {"game_id", game}});
                if (u.has("data")) {
                    spin = true;
                    continue;
                }
            }
            ++t.rounds;
            break;
        }
    }
    std::lock_guard lock(t.m);
    t.latenciesMs.insert(t.latenciesMs.end(), lat.begin(), lat.end());
}

}  // namespace

int main(int argc, char** argv) {
    int clients = 32, seconds = 10, threads = 64;
    std::string url, sync = "full";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "--clients") clients = std::max(1, std::atoi(v.c_str()));
        else if (k == "--seconds") seconds = std::max(1, std::atoi(v.c_str()));
        else if (k == "--server") url = v;
        else if (k == "--sync") sync = v;
        else if (k == "--threads") threads = std::max(1, std::atoi(v.c_str()));
        else {
            std::fprintf(stderr, "usage: zorvex-load [--clients N] [--seconds S] [--server URL] [--sync full|normal] [--threads N]\n");
            return 2;
        }
    }
    if (!url.empty() && url.back() != '/') url.push_back('/');
    curl_global_init(CURL_GLOBAL_DEFAULT);
    Log::setMinimumLevel(LogLevel::Warning);

    std::unique_ptr<server::GameServer> local;
    std::filesystem::path folder;
    if (url.empty()) {
        folder = std::filesystem::temp_directory_path() / ("zorvex-load-" + std::to_string(::getpid()));
        server::ServerConfig config;
        config.dataDir = folder.string();
        config.passwordHash = "min";
        config.threads = std::max(threads, clients + 4);
        config.syncFull = sync == "full";
        local = std::make_unique<server::GameServer>(config);
        local->start();
        url = local->baseUrl();
    }

    Totals t;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    std::vector<std::thread> players;
    for (int i = 0; i < clients; ++i) players.emplace_back([&, i] { player(url, i, end, t); });
    for (auto& p : players) p.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    std::sort(t.latenciesMs.begin(), t.latenciesMs.end());
    auto pct = [&](double q) {
        if (t.latenciesMs.empty()) return 0.0;
        return t.latenciesMs[static_cast<std::size_t>(q * static_cast<double>(t.latenciesMs.size() - 1))];
    };
    std::printf("clients %d, %.1f s: %ld requests (%.0f/s), %ld failed, %ld rounds ended\n", clients, elapsed,
                t.requests.load(), static_cast<double>(t.requests.load()) / elapsed, t.failures.load(), t.rounds.load());
    std::printf("latency ms: p50 %.2f, p90 %.2f, p99 %.2f\n", pct(0.5), pct(0.9), pct(0.99));
    if (local) {
        const auto s = local->storage().stats();
        std::printf("storage (sync %s): %llu changes in %llu commits (%.1f per commit)\n", sync.c_str(),
                    static_cast<unsigned long long>(s.writes), static_cast<unsigned long long>(s.commits),
                    s.commits ? static_cast<double>(s.writes) / static_cast<double>(s.commits) : 0.0);
        local->stop();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    return t.failures.load() == 0 ? 0 : 1;
}
