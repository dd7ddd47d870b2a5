/*
 * Checks the in-memory ranking against slower ways of getting the same answers. One test feeds
 * random changes to a board and to a plain map, then compares ranks and ranges with the sorted
 * map. The other keeps day boards beside a real database and compares the calls that take the
 * rankings with those that read only through the transaction. There a board has to be synced
 * inside a transaction before its answers are compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <map>
#include <thread>
#include <tuple>

#include "server/core/ranking.h"
#include "server/storage/storage.h"
#include "server/tables/scores.h"
#include "tests/server/temp_dir.h"
#include "tests/server/test_database.h"

namespace zorvex::server {
namespace {

// The board in memory against the same entries sorted the slow way, through random changes
// with many ties (equal totals, equal times).
TEST(Ranking, AgreesWithASortedBoardThroughChanges) {
    // The fixed seed gives the same sequence on every run, so a failure can be repeated.
    std::mt19937 random(7);
    Ranking board;
    std::map<std::int64_t, RankedEntry> entries;
    auto sorted = [&] {
        std::vector<RankedEntry> v;
        for (const auto& [id, e] : entries) v.push_back(e);
        // Higher total first, then the earlier time, then the lower id. Ids are unique, so no two
        // entries compare equal and each rank is definite: 300 points at time 2 stand above 300 at
        // time 3, whatever the ids.
        std::sort(v.begin(), v.end(), [](const RankedEntry& a, const RankedEntry& b) {
            return std::tuple(-a.total, a.updatedMs, a.userId) < std::tuple(-b.total, b.updatedMs, b.userId);
        });
        return v;
    };
    for (int step = 0; step < 3000; ++step) {
        const std::int64_t user = static_cast<std::int64_t>(random() % 60) + 1;
        // The user drawn may not be on the board, so removing an absent one must change nothing,
        // as with the map.
        if (random() % 5 == 0) {
            board.remove(user);
            entries.erase(user);
        } else {
            // Eight totals and four times make 32 pairs, so more than 32 entries must contain full
            // ties. The step goes in as the last game, which exposes an entry left stale when
            // total and time happen to repeat.
            const RankedEntry e{user, static_cast<std::int64_t>(random() % 8) * 100, static_cast<std::int64_t>(random() % 4),
                                step};
            board.set(e);
            entries[user] = e;
        }
        if (step % 97 != 0) continue;
        const auto expected = sorted();
        ASSERT_EQ(board.size(), static_cast<std::int64_t>(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(board.rank(expected[i].userId), static_cast<int>(i) + 1);
        // Ranks start at 1, hence the index first - 1. The last start is the second-lowest rank,
        // where fewer than three entries remain.
        for (int first : {1, 2, static_cast<int>(expected.size()) - 1}) {
            const auto got = board.range(first, 3);
            for (std::size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i].userId, expected[static_cast<std::size_t>(first - 1) + i].userId);
                ASSERT_EQ(got[i].lastGame, expected[static_cast<std::size_t>(first - 1) + i].lastGame);
            }
        }
    }
    EXPECT_EQ(board.rank(1000), 0);
    EXPECT_TRUE(board.range(0, 3).empty());
}

// The board is built from the database, follows the writes that commit and drops those that roll
// back, and answers what the database's own counts answer.
TEST(Ranking, FollowsTheDatabaseThroughCommitsAndRollbacks) {
    TempDir dir;
    TestDatabase db(dir.path());
    StorageOptions o;
    o.readConnections = 1;
    auto storage = openStorage(db.url(), o);
    const std::string day = "2026-12-24";
    storage->write([&](StoreTx& tx) {
        for (int i = 1; i <= 6; ++i) {
            tx.exec("INSERT INTO users (id, username, username_lc, created_ms) VALUES (?, ?, ?, 0)",
                    {static_cast<std::int64_t>(i), "p" + std::to_string(i), "p" + std::to_string(i)});
        }
        for (int i = 1; i <= 4; ++i) addDayPoints(tx, day, i, 10 * i, 100 + i, 1000 + i);  // before the board exists
    });
    DayRankings rankings;
    // Both answers come from one transaction, so they describe the same data. The size assertion
    // leaves only the inner callback, before the loop could index past the shorter list.
    auto agree = [&](std::int64_t user) {
        storage->write([&](StoreTx& tx) {
            syncRanking(tx, &rankings, day);
            const DayStanding fast = dayStanding(tx, &rankings, day, user), slow = dayStanding(tx, day, user);
            EXPECT_EQ(fast.rank, slow.rank) << user;
            const auto a = neighbourhood(tx, &rankings, day, user), b = neighbourhood(tx, day, user);
            ASSERT_EQ(a.size(), b.size()) << user;
            for (std::size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i].userId, b[i].userId);
                EXPECT_EQ(a[i].rank, b[i].rank);
                EXPECT_EQ(a[i].score, b[i].score);
                EXPECT_EQ(a[i].username, b[i].username);
            }
        });
    };
    for (std::int64_t u = 1; u <= 4; ++u) agree(u);
    EXPECT_TRUE(rankings.with(day, [](const Ranking& r) { EXPECT_EQ(r.size(), 4); }));

    // A committed write moves the player; a refused one (and its batch's others) leaves no trace.
    storage->write([&](StoreTx& tx) { addDayPoints(tx, &rankings, day, 1, 100, 201, 2000); });
    rankings.with(day, [](const Ranking& r) { EXPECT_EQ(r.rank(1), 1); });
    // The throw comes after both additions, so changes already made for players 2 and 5 must be
    // undone together.
    EXPECT_THROW(storage->write([&](StoreTx& tx) {
        addDayPoints(tx, &rankings, day, 2, 500, 202, 2001);
        addDayPoints(tx, &rankings, day, 5, 5, 205, 2002);
        throw std::runtime_error("refused");
    }),
                 std::runtime_error);
    // The totals are back to 110, 40, 30 and 20 for players 1, 4, 3 and 2.
    rankings.with(day, [](const Ranking& r) {
        EXPECT_EQ(r.rank(1), 1);
        EXPECT_EQ(r.rank(2), 4);  // 20 points, as committed
        EXPECT_EQ(r.rank(5), 0);
        EXPECT_EQ(r.size(), 4);
    });
    for (std::int64_t u = 1; u <= 4; ++u) agree(u);

    // Another server's write shows within the refresh (a second), without a rebuild.
    storage->write([&](StoreTx& tx) { addDayPoints(tx, day, 6, 1000, 206, 3000); });
    // The wait is real time and must outlast the refresh; the test's game times play no part in
    // it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    agree(6);
    rankings.with(day, [](const Ranking& r) { EXPECT_EQ(r.rank(6), 1); });
    storage->close();
}

}  // namespace
}  // namespace zorvex::server
