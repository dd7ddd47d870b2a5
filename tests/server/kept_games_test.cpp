// A move decided on its request thread over the player's kept key and game, with only the row's
// changes written: what goes wrong when the kept copy and the database part ways.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "net/records/error_codes.h"
#include "server/storage/storage.h"
#include "tests/server/server_fixture.h"

namespace zorvex::server::testing {
namespace {

using namespace protocol;

class KeptGames : public ServerTest {
protected:
    // On PostgreSQL too: these tests are the only writer of their schema.
    void configure(ServerConfig& config) override { config.singleServer = true; }

    std::string newGame(const std::string& key) {
        const json r = game({{"action", "newgame"}, {"user_key", key}}).doc();
        return std::to_string(static_cast<long long>(r.getObject("data").getNumber("gameId")));
    }
    Reply place(const std::string& key, const std::string& id, int tile) {
        return game({{"action", "getnumber"}, {"user_key", key}, {"game_id", id}, {"tile", std::to_string(tile)}});
    }

    struct Stored {
        std::string board;
        std::int64_t draws = 0;
        std::string state;
    };
    Stored stored(const std::string& id) {
        Stored s;
        server_->storage().read([&](StoreTx& tx) {
            const auto row = tx.one("SELECT board, draws, state FROM games WHERE id = ?", {std::stoll(id)});
            ASSERT_TRUE(row.has_value());
            s = {row->text(0), row->i64(1), row->text(2)};
        });
        return s;
    }
};

int code(const Reply& r) { return static_cast<int>(r.doc().getNumber("code")); }
int dealt(const Reply& r) { return static_cast<int>(r.doc().getObject("data").getNumber("value")); }

TEST_F(KeptGames, ABatchThatFailsLeavesTheDatabasesStateForTheNextRequest) {
    if (db_.postgres()) GTEST_SKIP() << "the failing commit is made with SQLite's deferred foreign key";
    scriptNumbers({100, 200, 300, 400});
    const std::string key = signUp("alice");
    const std::string id = newGame(key);
    ASSERT_EQ(dealt(place(key, id, 1)), 200);  // the game is kept now
    // The next commit that changes a game breaks a deferred constraint: its whole batch rolls back.
    server_->storage().write([](StoreTx& tx) {
        tx.exec("CREATE TABLE broken (game INTEGER REFERENCES games(id) DEFERRABLE INITIALLY DEFERRED)");
        tx.exec("CREATE TRIGGER break_commit AFTER UPDATE ON games BEGIN INSERT INTO broken VALUES (-1); END");
    });
    const Reply failed = place(key, id, 2);
    EXPECT_FALSE(failed.doc().has("data")) << failed.body;
    EXPECT_EQ(stored(id).draws, 2);
    server_->storage().write([](StoreTx& tx) { tx.exec("DROP TRIGGER break_commit"); });

    // The same placement again is a new one, not a repeat of a change that was never committed.
    const Reply again = place(key, id, 2);
    ASSERT_TRUE(again.doc().has("data")) << again.body;
    EXPECT_EQ(dealt(again), 300);
    const Stored after = stored(id);
    EXPECT_EQ(after.draws, 3);
    EXPECT_EQ(after.board.substr(0, 8), "100,200,");
}

TEST_F(KeptGames, OnePlayersRequestsAtOnceRunOneAfterTheOther) {
    scriptNumbers({100, 200, 300, 400, 500, 600, 700, 800, 900, 950});
    const std::string key = signUp("alice");
    const std::string id = newGame(key);
    ASSERT_EQ(dealt(place(key, id, 1)), 200);
    constexpr int kCopies = 8;
    // All at once from connections of their own; `tile(i)` is what copy i places.
    auto atOnce = [&](auto tile) {
        std::vector<std::string> bodies(kCopies);
        std::vector<std::thread> threads;
        std::atomic<int> ready{0};
        for (int i = 0; i < kCopies; ++i) {
            threads.emplace_back([&, i] {
                HttpClient http(server_->baseUrl());
                ready.fetch_add(1);
                while (ready.load() < kCopies) std::this_thread::yield();
                bodies[static_cast<std::size_t>(i)] =
                    http.post("actions/game.php", {{"action", "getnumber"}, {"user_key", key}, {"game_id", id},
                                                   {"tile", std::to_string(tile(i))}})
                        .body;
            });
        }
        for (auto& t : threads) t.join();
        return bodies;
    };
    // One placement sent eight times: placed once, every copy answered with the same answer.
    const std::vector<std::string> copies = atOnce([](int) { return 2; });
    EXPECT_EQ(json::JSONParse(copies[0]).getObject("data").getNumber("value"), 300) << copies[0];
    for (const auto& b : copies) EXPECT_EQ(b, copies[0]);
    EXPECT_EQ(stored(id).draws, 3);
    // Eight placements on eight tiles: each one either places the number pending when its turn
    // came (and deals the next) or is refused; never two on one number.
    std::set<int> dealtValues;
    int placed = 0;
    for (const auto& b : atOnce([](int i) { return 3 + i; })) {
        const json doc = json::JSONParse(b);
        if (!doc.has("data")) {
            EXPECT_EQ(doc.getNumber("code"), ERROR_INVALID_MOVE) << b;
            continue;
        }
        ++placed;
        dealtValues.insert(static_cast<int>(doc.getObject("data").getNumber("value")));
    }
    EXPECT_GE(placed, 1);
    EXPECT_EQ(dealtValues.size(), static_cast<std::size_t>(placed));
    EXPECT_EQ(stored(id).draws, 3 + placed);
}

TEST_F(KeptGames, AReplacedKeyIsRefusedAtOnce) {
    scriptNumbers({100, 200, 300});
    const std::string old = signUp("alice");
    const std::string id = newGame(old);
    ASSERT_EQ(dealt(place(old, id, 1)), 200);  // the key and the game are kept
    const std::string fresh = user({{"action", "login"}, {"username", "alice"}, {"password", "secret-7"}}).body;
    ASSERT_EQ(fresh.size(), 32u) << fresh;
    EXPECT_EQ(code(place(old, id, 2)), ERROR_USER_NOT_SIGNED);
    EXPECT_EQ(stored(id).draws, 2);
    EXPECT_EQ(dealt(place(fresh, id, 2)), 300);
}

// The kept game changed elsewhere: by another action, or by a change this server did not make
// through its actions at all (the writer's check of the row finds it).
TEST_F(KeptGames, AGameChangedOnAnotherPathIsSeenByTheNextMove) {
    struct Case {
        const char* what;
        bool throughActions;
    };
    for (const Case c : {Case{"a new game ends it", true}, Case{"the row ended under the server", false}}) {
        SCOPED_TRACE(c.what);
        scriptNumbers({100, 200, 300});
        const std::string key = signUp(std::string("p") + (c.throughActions ? "actions" : "row"));
        const std::string id = newGame(key);
        ASSERT_EQ(dealt(place(key, id, 1)), 200);
        if (c.throughActions) {
            newGame(key);
        } else {
            server_->storage().write(
                [&](StoreTx& tx) { tx.exec("UPDATE games SET state = 'O', pending = 0 WHERE id = ?", {std::stoll(id)}); });
        }
        EXPECT_EQ(code(place(key, id, 2)), ERROR_GAME_OVER);
        const Stored after = stored(id);
        EXPECT_EQ(after.state, "O");
        EXPECT_EQ(after.draws, 2);
    }
}

TEST_F(KeptGames, AnUndoReopensTheKeptRound) {
    // 500 and 600 fill the middle; 550 fits nowhere next to them: a loss with an undo to take.
    scriptNumbers({500, 600, 550, 700});
    const std::string key = signUp("alice");
    const std::string id = newGame(key);
    ASSERT_EQ(dealt(place(key, id, 17)), 600);
    const json lost = place(key, id, 18).doc();
    ASSERT_EQ(lost.getObject("data").getString("status"), "L") << lost.stringify();
    const Reply undo = game({{"action", "undo"}, {"user_key", key}, {"game_id", id}});
    ASSERT_TRUE(undo.doc().has("data")) << undo.body;
    // Reopened: the next spin deals, from the database's row.
    const Reply spin = game({{"action", "getnumber"}, {"user_key", key}, {"game_id", id}});
    EXPECT_EQ(dealt(spin), 700) << spin.body;
    EXPECT_EQ(stored(id).state, "P");
}

}  // namespace
}  // namespace zorvex::server::testing
