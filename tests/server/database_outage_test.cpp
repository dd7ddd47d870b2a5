// The database goes away under load and comes back: the server answers "try again" meanwhile,
// reconnects by itself, and every answered move is in the database exactly once. Runs only
// beside a PostgreSQL server this test may stop and start (scripts/with-postgres.sh
// --restartable), as every other test on that server would lose its connections too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

#include "game/rules/board_rules.h"
#include "server/storage/storage.h"
#include "tests/server/server_fixture.h"

namespace zorvex::server::testing {
namespace {

using namespace std::chrono_literals;

struct Outcome {
    std::string key;
    std::int64_t undos = 3;                  // balance as last answered
    std::map<std::string, rules::Board> boards;  // answered placements per game
    std::map<std::string, int> pending;      // the number last dealt per game, as answered
    int answered = 0;
    int tryAgain = 0;                        // "try again" answers met
};

// Sends a request until it is answered with anything but "try again" (as the game does), or
// the deadline passes.
json send(HttpClient& http, const Fields& fields, Outcome& o, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const Reply r = http.post("actions/game.php", fields);
        json doc;
        if (r.status == 200) doc = r.doc();
        if (r.status == 200 && !(doc.has("code") && doc.getNumber("code") == 22)) return doc;
        ++o.tryAgain;
        if (std::chrono::steady_clock::now() > deadline) return json::_object();
        std::this_thread::sleep_for(50ms);
    }
}

// Plays rounds until `stop`, recording every answered change.
void play(const std::string& url, Outcome& o, const std::atomic<bool>& stop, std::chrono::steady_clock::time_point deadline) {
    HttpClient http(url);
    std::string game;
    rules::Board board{};
    int pending = 0, cost = 0;
    bool lost = false, spin = false;
    while (!stop && std::chrono::steady_clock::now() < deadline) {
        if (game.empty()) {
            const json d = send(http, {{"action", "newgame"}, {"user_key", o.key}}, o, deadline).getObject("data");
            if (!d.has("gameId")) return;
            game = std::to_string(static_cast<long long>(d.getNumber("gameId")));
            pending = static_cast<int>(d.getNumber("value"));
            board = {};
            o.boards[game] = board;
            o.pending[game] = pending;
        } else if (lost) {
            if (o.undos < cost) {
                game.clear();
                lost = false;
                continue;
            }
            const json d = send(http, {{"action", "undo"}, {"user_key", o.key}, {"game_id", game}}, o, deadline).getObject("data");
            if (!d.has("undos")) return;
            o.undos = static_cast<std::int64_t>(d.getNumber("undos"));
            lost = false;
            spin = true;
        } else {
            std::array<int, rules::SLOT_COUNT> slots{};
            const int n = spin ? 0 : rules::legalSlots(board, pending, slots);
            Fields fields = {{"action", "getnumber"}, {"user_key", o.key}, {"game_id", game}};
            const int tile = n > 0 ? slots[static_cast<std::size_t>(n / 2)] + 1 : 0;
            if (tile) fields.emplace_back("tile", std::to_string(tile));
            const json d = send(http, fields, o, deadline).getObject("data");
            if (!d.has("value")) return;
            if (tile) board[static_cast<std::size_t>(tile - 1)] = pending;
            o.boards[game] = board;
            spin = false;
            pending = static_cast<int>(d.getNumber("value"));
            o.pending[game] = pending;
            if (d.has("status") && d.getString("status") == "L" && d.has("undos")) {
                lost = true;
                cost = static_cast<int>(d.getNumber("undos"));
            } else if (d.has("status")) {
                game.clear();
            }
        }
        ++o.answered;
    }
}

std::vector<int> slotsOf(const std::string& stored) {
    std::vector<int> slots;
    std::size_t pos = 0;
    while (pos <= stored.size()) {
        const auto comma = stored.find(',', pos);
        slots.push_back(std::stoi(stored.substr(pos, comma - pos)));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return slots;
}

class DatabaseOutage : public ServerTest {
protected:
    void SetUp() override {
        control_ = std::getenv("ZORVEX_TEST_POSTGRES_CONTROL") ? std::getenv("ZORVEX_TEST_POSTGRES_CONTROL") : "";
        if (control_.empty() || !db_.postgres()) {
            GTEST_SKIP() << "needs a PostgreSQL server it may restart (scripts/with-postgres.sh --restartable)";
        }
        ServerTest::SetUp();
    }
    void configure(ServerConfig& c) override { c.threads = 16; }
    bool control(const char* what) { return std::system((control_ + " " + what).c_str()) == 0; }
    std::string control_;
};

TEST_F(DatabaseOutage, NoAnsweredMoveIsLostOrAppliedTwice) {
    std::vector<Outcome> players(6);
    for (std::size_t i = 0; i < players.size(); ++i) players[i].key = signUp("outage" + std::to_string(i));
    std::atomic<bool> stop{false};
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    std::vector<std::thread> threads;
    for (auto& p : players) threads.emplace_back([&, url = server_->baseUrl()] { play(url, p, stop, deadline); });
    auto answered = [&] {
        int n = 0;
        for (const auto& p : players) n += p.answered;  // read while they play: only a rough count
        return n;
    };
    while (answered() < 300 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    // Mid-load: the database stops, stays away a moment and comes back on the same address.
    ASSERT_TRUE(control("stop"));
    std::this_thread::sleep_for(1500ms);
    const bool started = control("start");
    const int before = answered();
    while (started && answered() < before + 300 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    stop = true;
    for (auto& t : threads) t.join();
    ASSERT_TRUE(started);

    int tryAgain = 0, games = 0, tiles = 0;
    StorageOptions options;
    options.readConnections = 1;
    auto storage = openStorage(db_.url(), options);
    for (const auto& p : players) {
        tryAgain += p.tryAgain;
        EXPECT_GT(p.answered, 20) << "a player stopped being answered after the outage";
        EXPECT_EQ(userinfo(p.key).getNumber("undo_buttons"), p.undos);  // every undo paid once
        for (const auto& [id, answeredBoard] : p.boards) {
            std::optional<SqlRow> row;
            storage->read([&](StoreTx& tx) {
                row = tx.one("SELECT board, pending FROM games WHERE id = ?", {static_cast<std::int64_t>(std::stoll(id))});
            });
            ASSERT_TRUE(row) << "game " << id << " is lost";
            const std::vector<int> slots = slotsOf(row->text(0));
            ASSERT_EQ(slots.size(), 33u);
            // Exactly the answered placements: none lost, none made twice or elsewhere.
            for (std::size_t i = 0; i < 33; ++i) EXPECT_EQ(slots[i], answeredBoard[i]) << "game " << id << " slot " << i + 1;
            // No number dealt that was not answered (a spin applied twice deals another).
            if (const int last = p.pending.at(id); last > 0) {
                EXPECT_EQ(row->i64(1), last) << "game " << id;
            }
            tiles += static_cast<int>(std::count_if(answeredBoard.begin(), answeredBoard.end(), [](int v) { return v > 0; }));
            ++games;
        }
    }
    storage->close();
    EXPECT_GT(tryAgain, 0) << "the outage was never seen";
    EXPECT_GT(games, 6);
    EXPECT_GT(tiles, 300);
    std::printf("[ figures  ] %d games, %d placements checked; %d \"try again\" answers during the outage\n", games, tiles,
                tryAgain);
}

}  // namespace
}  // namespace zorvex::server::testing
