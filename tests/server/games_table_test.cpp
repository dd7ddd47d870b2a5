#include <gtest/gtest.h>

#include "server/storage/storage.h"
#include "server/tables/games.h"
#include "tests/server/temp_dir.h"
#include "tests/server/test_database.h"

namespace zorvex::server {
namespace {

// A move writes the columns it changed and leaves the others as they are in the row, so a column
// another statement of the request changed meanwhile is not put back; a row that was not loaded
// is written whole.
TEST(GamesTable, SavingAMoveWritesOnlyWhatItChanged) {
    TempDir dir;
    TestDatabase db(dir.path());
    StorageOptions o;
    o.readConnections = 1;
    auto s = openStorage(db.url(), o);
    s->write([](StoreTx& tx) {
        tx.exec("INSERT INTO users (username, username_lc, created_ms) VALUES ('p', 'p', 0)");
        const std::int64_t user = tx.lastInsertId();
        GameRow fresh;
        fresh.userId = user;
        fresh.day = "2026-12-24";
        fresh.seed = "s";
        fresh.pending = 7;
        fresh.id = insertGame(tx, fresh);

        GameRow g = *loadGame(tx, fresh.id);
        tx.exec("UPDATE games SET points = 40 WHERE id = ?", {g.id});
        g.board[3] = 7;
        g.pending = 12;
        g.draws = 2;
        saveGame(tx, g);
        GameRow back = *loadGame(tx, g.id);
        EXPECT_EQ(back.board[3], 7);
        EXPECT_EQ(back.pending, 12);
        EXPECT_EQ(back.draws, 2);
        EXPECT_EQ(back.points, 40);
        saveGame(tx, back);  // nothing changed: nothing written
        EXPECT_EQ(loadGame(tx, g.id)->points, 40);

        GameRow whole = fresh;  // never loaded: every column is written
        whole.pending = 30;
        saveGame(tx, whole);
        back = *loadGame(tx, g.id);
        EXPECT_EQ(back.pending, 30);
        EXPECT_EQ(back.points, 0);
        EXPECT_EQ(back.board[3], 0);
    });
}

}  // namespace
}  // namespace zorvex::server
