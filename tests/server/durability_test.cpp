/*
 * Eight threads play rounds against a server in a child process until it is killed mid-burst, then
 * a second server starts on the same data directory and database. Each thread notes in its own
 * Player only what a 200 answer told it, so these notes are the least the database must still
 * hold. After the threads are joined, the test compares undo balances through the second server
 * and boards by querying the database directly.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "game/rules/board_rules.h"
#include "server/storage/storage.h"
#include "tests/server/child_server.h"
#include "tests/server/server_fixture.h"
#include "tests/server/test_database.h"

namespace zorvex::server::testing {
namespace {

// What one player was told, answer by answer.
struct Player {
    std::string key;
    std::int64_t undos = 3;     // balance as last answered
    std::string inFlight;       // the request being sent when the server died
    // Has meaning only while inFlight is "undo"; it is not reset afterwards.
    int inFlightCost = 0;
    std::map<std::string, rules::Board> games;  // answered placements per game
};

// Sends at most one request per pass: a new game, an undo after a loss, or a placement or spin. A
// non-200 answer leaves the loop with inFlight still set, which tells the test which request has
// an unknown outcome.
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
            // The undo can't be paid for, so the round is dropped and the next pass starts a new
            // one.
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
            // Takes the middle legal slot. Slots count from 0 but tiles from 1: with legal slots 4
            // to 8, n is 5, slots[2] is 6 and tile 7 is sent. Zero means a spin, sent without a
            // tile.
            const int tile = n > 0 ? slots[static_cast<std::size_t>(n / 2)] + 1 : 0;
            if (tile) fields.emplace_back("tile", std::to_string(tile));
            p.inFlight = "getnumber";
            const Reply r = http.post("actions/game.php", fields);
            if (r.status != 200) break;
            const json d = r.doc().getObject("data");
            if (tile) {
                // Must come before pending is overwritten: the tile holds the number dealt
                // earlier, while this answer carries the next one.
                board[static_cast<std::size_t>(tile - 1)] = pending;
                p.games[game] = board;
            }
            spin = false;
            pending = static_cast<int>(d.getNumber("value"));
            // A loss that quotes an undo cost can be reopened; any other status ends the round.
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
    TestDatabase db(dir.path() / "data");
    // Sized once, because the threads hold references to the elements.
    std::vector<Player> players(8);
    {
        ChildServer first(data, db.url());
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
        // Killing before setting dead makes the threads run into a dying server; the other order
        // could stop them between requests, with nothing in flight.
        first.kill();  // mid-burst, without warning
        dead = true;
        for (auto& t : threads) t.join();
    }

    // Restarted on the same database: every answered placement and balance is there.
    ChildServer second(data, db.url());
    HttpClient http(second.url());
    StorageOptions options;
    options.readConnections = 1;
    auto storage = openStorage(db.url(), options);
    int gamesChecked = 0, tilesChecked = 0;
    for (const auto& p : players) {
        const json info = http.post("actions/user.php", {{"action", "userinfo"}, {"user_key", p.key}}).doc();
        const auto balance = static_cast<std::int64_t>(info.getNumber("undo_buttons"));
        // The kill may have come before or after the undo was stored. With 3 undos and a cost of
        // 1, both 3 and 2 are right.
        if (p.inFlight == "undo") {
            EXPECT_TRUE(balance == p.undos || balance == p.undos - p.inFlightCost) << balance;
        } else {
            EXPECT_EQ(balance, p.undos);
        }
        for (const auto& [id, answeredBoard] : p.games) {
            std::optional<SqlRow> row;
            storage->read([&](StoreTx& tx) {
                row = tx.one("SELECT board FROM games WHERE id = ? AND user_id = ?",
                             {static_cast<std::int64_t>(std::stoll(id)), static_cast<std::int64_t>(info.getNumber("id"))});
            });
            ASSERT_TRUE(row) << "game " << id << " is lost";
            const std::string stored = row->text(0);
            std::vector<int> slots;
            std::size_t pos = 0;
            while (pos <= stored.size()) {
                const auto comma = stored.find(',', pos);
                slots.push_back(std::stoi(stored.substr(pos, comma - pos)));
                // Must precede the step below, since npos + 1 wraps to 0 and parsing would start
                // over.
                if (comma == std::string::npos) break;
                pos = comma + 1;
            }
            ASSERT_EQ(slots.size(), 33u);
            for (std::size_t i = 0; i < 33; ++i) {
                // Empty slots are skipped because an unanswered placement may have been stored
                // too.
                if (answeredBoard[i] > 0) {
                    EXPECT_EQ(slots[i], answeredBoard[i]) << "game " << id << " slot " << i + 1;
                    ++tilesChecked;
                }
            }
            ++gamesChecked;
        }
    }
    storage->close();
    // These floors keep the test from passing on almost no data; over 8 games means some player
    // began a second.
    EXPECT_GT(gamesChecked, 8);
    EXPECT_GT(tilesChecked, 300);
}

}  // namespace
}  // namespace zorvex::server::testing
