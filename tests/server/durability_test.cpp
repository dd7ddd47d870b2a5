#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "game/rules/board_rules.h"
#include "tests/server/server_fixture.h"

namespace zorvex::server::testing {
namespace {

// The server in a child process of its own, so it can be killed without warning.
class ChildServer {
public:
    explicit ChildServer(const std::string& dataDir) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::close(fds[0]);
            int port = -1;
            try {
                ServerConfig config;
                config.dataDir = dataDir;
                config.passwordHash = "min";
                config.threads = 16;
                config.minSpinIntervalMs = 0;  // the players are scripts, as fast as they go
                config.rateAddress = 0;  // eight players from one address, as fast as it answers
                config.rateAccount = 0;
                auto* server = new GameServer(config);  // never destroyed: the parent kills us
                port = server->start();
            } catch (...) {
                port = -1;
            }
            if (::write(fds[1], &port, sizeof port) != sizeof port) _exit(3);
            if (port < 0) _exit(2);
            for (;;) pause();
        }
        ::close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 30000) == 1 && ::read(fds[0], &port_, sizeof port_) == sizeof port_ && port_ > 0) {
            ::close(fds[0]);
            return;
        }
        ::close(fds[0]);
        kill();
        throw std::runtime_error("the child server did not start");
    }
    ~ChildServer() { kill(); }
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// What one player was told, answer by answer.
struct Player {
    std::string key;
    std::int64_t undos = 3;     // balance as last answered
    std::string inFlight;       // the request being sent when the server died
    int inFlightCost = 0;
    std::map<std::string, rules::Board> games;  // answered placements per game
};

void play(const std::string& url, Player& p, std::atomic<int>& answered, std::atomic<bool>& dead) {
    HttpClient http(url);
    std::string game;
    rules::Board board{};
    int pending = 0, cost = 0;
    bool lost = false, spin = false;
    for (int i = 0; i < 400 && !dead; ++i) {
        Fields f;
        if (game.empty()) {
            p.inFlight = "newgame";
            const Reply r = http.post("actions/game.php", {{"action", "newgame"}, {"user_key", p.key}});
            if (r.status != 200) break;
            const json d = r.doc().getObject("data");
            game = std::to_string(static_cast<long long>(d.getNumber("gameId")));
            pending = static_cast<int>(d.getNumber("value"));
            board = {};
            p.games[game] = board;
        } else if (lost) {
            if (p.undos < cost) {
                game.clear();
                lost = false;
                continue;
            }
            p.inFlight = "undo";
            p.inFlightCost = cost;
            const Reply r = http.post("actions/game.php", {{"action", "undo"}, {"user_key", p.key}, {"game_id", game}});
            if (r.status != 200) break;
            p.undos = static_cast<std::int64_t>(r.doc().getObject("data").getNumber("undos"));
            lost = false;
            spin = true;
        } else {
            std::array<int, rules::SLOT_COUNT> slots{};
            const int n = spin ? 0 : rules::legalSlots(board, pending, slots);
            Fields fields = {{"action", "getnumber"}, {"user_key", p.key}, {"game_id", game}};
            const int tile = n > 0 ? slots[static_cast<std::size_t>(n / 2)] + 1 : 0;
            if (tile) fields.emplace_back("tile", std::to_string(tile));
            p.inFlight = "getnumber";
            const Reply r = http.post("actions/game.php", fields);
            if (r.status != 200) break;
            const json d = r.doc().getObject("data");
            if (tile) {
                board[static_cast<std::size_t>(tile - 1)] = pending;
                p.games[game] = board;
            }
            spin = false;
            pending = static_cast<int>(d.getNumber("value"));
            if (d.getString("status") == "L" && d.has("undos")) {
                lost = true;
                cost = static_cast<int>(d.getNumber("undos"));
            } else if (d.has("status")) {
                game.clear();
            }
        }
        p.inFlight.clear();
        ++answered;
    }
}

TEST(Durability, AnsweredMovesSurviveAKill) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    TempDir dir;
    const std::string data = (dir.path() / "data").string();
    std::vector<Player> players(8);
    {
        ChildServer first(data);
        HttpClient http(first.url());
        for (std::size_t i = 0; i < players.size(); ++i) {
            const std::string name = "player" + std::to_string(i);
            players[i].key = http.post("actions/user.php", {{"action", "signup"}, {"username", name}, {"password", "pw-durable"},
                                                            {"password_confirm", "pw-durable"}, {"email_address", ""}, {"version", "1"}})
                                 .body;
            ASSERT_EQ(players[i].key.size(), 32u);
        }
        std::atomic<int> answered{0};
        std::atomic<bool> dead{false};
        std::vector<std::thread> threads;
        for (auto& p : players) threads.emplace_back([&, url = first.url()] { play(url, p, answered, dead); });
        while (answered < 600) std::this_thread::yield();
        first.kill();  // mid-burst, without warning
        dead = true;
        for (auto& t : threads) t.join();
    }

    // Restarted on the same file: every answered placement and balance is there.
    ChildServer second(data);
    HttpClient http(second.url());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir.path() / "data" / "zorvex.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    int gamesChecked = 0, tilesChecked = 0;
    for (const auto& p : players) {
        const json info = http.post("actions/user.php", {{"action", "userinfo"}, {"user_key", p.key}}).doc();
        const auto balance = static_cast<std::int64_t>(info.getNumber("undo_buttons"));
        if (p.inFlight == "undo") {
            EXPECT_TRUE(balance == p.undos || balance == p.undos - p.inFlightCost) << balance;
        } else {
            EXPECT_EQ(balance, p.undos);
        }
        for (const auto& [id, answeredBoard] : p.games) {
            sqlite3_stmt* st = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT board FROM games WHERE id = ? AND user_id = ?", -1, &st, nullptr), SQLITE_OK);
            sqlite3_bind_int64(st, 1, std::stoll(id));
            sqlite3_bind_int64(st, 2, static_cast<sqlite3_int64>(info.getNumber("id")));
            ASSERT_EQ(sqlite3_step(st), SQLITE_ROW) << "game " << id << " is lost";
            const std::string stored = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            sqlite3_finalize(st);
            std::vector<int> slots;
            std::size_t pos = 0;
            while (pos <= stored.size()) {
                const auto comma = stored.find(',', pos);
                slots.push_back(std::stoi(stored.substr(pos, comma - pos)));
                if (comma == std::string::npos) break;
                pos = comma + 1;
            }
            ASSERT_EQ(slots.size(), 33u);
            for (std::size_t i = 0; i < 33; ++i) {
                if (answeredBoard[i] > 0) {
                    EXPECT_EQ(slots[i], answeredBoard[i]) << "game " << id << " slot " << i + 1;
                    ++tilesChecked;
                }
            }
            ++gamesChecked;
        }
    }
    sqlite3_close(db);
    EXPECT_GT(gamesChecked, 8);
    EXPECT_GT(tilesChecked, 300);
}

}  // namespace
}  // namespace zorvex::server::testing
