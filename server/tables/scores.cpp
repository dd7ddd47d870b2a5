/*
 * Keeps each user's total per day in day_scores and builds standings, boards and lifetime figures
 * from the database. Ranks and neighbours can also come from an in-memory board: syncRanking fills
 * and refreshes it, the overloads taking rankings read it, and they fall back to the SQL versions
 * when it cannot answer. Points are written to the table first and then copied to the board, with
 * a rollback hook to take the copy back.
 */
#include "server/tables/scores.h"

#include <algorithm>
#include <chrono>

#include "platform/json/json.h"
#include "server/core/ranking.h"
#include "server/storage/storage.h"

namespace zorvex::server {
namespace {

// Both board queries must select their columns in this order. The rank is not among them; the
// caller counts it from the row's position.
BoardRow toRow(const SqlRow& r, int rank) {
    BoardRow b;
    b.userId = r.i64(0);
    b.username = r.text(1);
    b.profileImage = r.text(2);
    b.score = r.i64(3);
    b.updatedMs = r.i64(4);
    b.lastGame = r.i64(5);
    b.rank = rank;
    return b;
}

// The user id closes the order, so full ties still have a fixed place and pages do not overlap.
// rankCounted spells out the same order as a condition; change the two together.
constexpr const char* kDayBoardSql =
    "SELECT d.user_id, u.username, u.profile_image, d.total, d.updated_ms, d.last_game FROM day_scores d "
    "JOIN users u ON u.id = d.user_id WHERE d.day = ? ORDER BY d.total DESC, d.updated_ms ASC, d.user_id ASC "
    "LIMIT ? OFFSET ?";

// The user's row of the day, without its rank.
DayStanding ownRow(StoreTx& tx, const std::string& day, std::int64_t userId) {
    DayStanding s;
    auto row = tx.one("SELECT total, updated_ms, last_game FROM day_scores WHERE day = ? AND user_id = ?", {day, userId});
    if (!row) return s;
    s.present = true;
    s.total = row->i64(0);
    s.updatedMs = row->i64(1);
    s.lastGame = row->i64(2);
    return s;
}

// The rows ahead of it, counted.
int rankCounted(StoreTx& tx, const std::string& day, const DayStanding& s, std::int64_t userId) {
    // With totals 90, 70 and 70, the last two reached at times 5 and 9, the user at time 9 has two
    // rows ahead and gets rank 3.
    const std::int64_t ahead = tx.scalar(
        "SELECT COUNT(*) FROM day_scores WHERE day = ? AND (total > ? OR (total = ? AND (updated_ms < ? OR "
        "(updated_ms = ? AND user_id < ?))))",
        {day, s.total, s.total, s.updatedMs, s.updatedMs, userId});
    return static_cast<int>(ahead) + 1;
}

}  // namespace

DayStanding dayStanding(StoreTx& tx, const std::string& day, std::int64_t userId) {
    DayStanding s = ownRow(tx, day, userId);
    if (s.present) s.rank = rankCounted(tx, day, s, userId);
    return s;
}

std::vector<BoardRow> dayBoard(StoreTx& tx, const std::string& day, int limit, int offset) {
    std::vector<BoardRow> out;
    // Ranks continue from the skipped rows: with offset 10 the first row returned has rank 11.
    int rank = offset;
    for (const auto& r : tx.query(kDayBoardSql, {day, static_cast<std::int64_t>(limit), static_cast<std::int64_t>(offset)})) {
        out.push_back(toRow(r, ++rank));
    }
    return out;
}

std::optional<BoardRow> dayLeader(StoreTx& tx, const std::string& day) {
    auto rows = dayBoard(tx, day, 1);
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

std::vector<BoardRow> rangeBoard(StoreTx& tx, const std::string& fromDay, const std::string& toDay, int limit) {
    std::vector<BoardRow> out;
    int rank = 0;
    // Days are compared as text, so their format must sort by date. A tie between sums goes to the
    // user whose latest change in the range is earlier.
    for (const auto& r : tx.query("SELECT d.user_id, u.username, u.profile_image, SUM(d.total) AS t, MAX(d.updated_ms) AS m, "
                                  "MAX(d.last_game) FROM day_scores d JOIN users u ON u.id = d.user_id "
                                  "WHERE d.day >= ? AND d.day <= ? GROUP BY d.user_id, u.username, u.profile_image ORDER BY t DESC, m ASC, d.user_id ASC LIMIT ?",
                                  {fromDay, toDay, static_cast<std::int64_t>(limit)})) {
        out.push_back(toRow(r, ++rank));
    }
    return out;
}

std::vector<BoardRow> neighbourhood(StoreTx& tx, const std::string& day, std::int64_t userId) {
    const DayStanding me = dayStanding(tx, day, userId);
    if (!me.present) return {};
    const std::int64_t count = tx.scalar("SELECT COUNT(*) FROM day_scores WHERE day = ?", {day});
    // On a board of 10, rank 5 starts at 4, rank 1 starts at 1 and rank 10 starts at 8, so both
    // ends still show three rows. With two rows, rank 2 starts at 1 and both are shown.
    int first = me.rank - 1;  // the row above, the user, the row below
    if (me.rank == 1) first = 1;
    if (me.rank == count && count >= 3) first = static_cast<int>(count) - 2;
    first = std::max(first, 1);
    return dayBoard(tx, day, 3, first - 1);
}

void addDayPoints(StoreTx& tx, const std::string& day, std::int64_t userId, std::int64_t delta, std::int64_t gameId,
                  std::int64_t nowMs) {
    // The first points of a day create the row; later ones add to it. The time is replaced on each
    // call, so ties are decided by when a total last changed.
    tx.exec("INSERT INTO day_scores (day, user_id, total, updated_ms, last_game) VALUES (?, ?, ?, ?, ?) "
            "ON CONFLICT (day, user_id) DO UPDATE SET total = total + excluded.total, "
            "updated_ms = excluded.updated_ms, last_game = excluded.last_game",
            {day, userId, delta, nowMs, gameId});
}

namespace {

// A row another server wrote is taken when its time is at most this much older than the newest
// time seen: room for the servers' clocks to differ.
constexpr std::int64_t kClockSlackMs = 10'000;
constexpr auto kRefreshEvery = std::chrono::seconds(1);

// The steady clock keeps the refresh interval right when the wall clock is set. Its values mean
// nothing outside this process and must not be mixed with updated_ms.
std::int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

RankedEntry entryOf(const SqlRow& r) { return RankedEntry{r.i64(0), r.i64(1), r.i64(2), r.i64(3)}; }

}  // namespace

void syncRanking(StoreTx& tx, DayRankings* rankings, const std::string& day) {
    if (!rankings) return;
    rankings->change(day, [&](Ranking& ranking, bool& loaded, std::int64_t& newestMs, std::int64_t& checkedMs) {
        const std::int64_t now = steadyMs();
        // A board checked at 5000 is left alone at 5600 and read again from 6000 on.
        if (loaded && now - checkedMs < std::chrono::milliseconds(kRefreshEvery).count()) return;
        // The first pass reads the whole day. Later ones start below the newest time seen: with
        // 50000 as the newest, rows from 40000 on are read, so rows already on the board come
        // again and are set once more.
        const auto rows = loaded ? tx.query("SELECT user_id, total, updated_ms, last_game FROM day_scores "
                                            "WHERE day = ? AND updated_ms >= ?",
                                            {day, newestMs - kClockSlackMs})
                                 : tx.query("SELECT user_id, total, updated_ms, last_game FROM day_scores WHERE day = ?", {day});
        for (const auto& r : rows) {
            const RankedEntry e = entryOf(r);
            ranking.set(e);
            newestMs = std::max(newestMs, e.updatedMs);
        }
        // Marked only after the rows are in, so a query that throws leaves the board to be loaded
        // whole next time.
        loaded = true;
        checkedMs = now;
    });
}

DayStanding dayStanding(StoreTx& tx, const DayRankings* rankings, const std::string& day, std::int64_t userId) {
    DayStanding s = ownRow(tx, day, userId);
    if (!s.present) return s;
    bool ranked = false;
    if (rankings) {
        rankings->with(day, [&](const Ranking& ranking) {
            // The board may not have this row yet (another server wrote it a moment ago).
            const auto mine = ranking.find(userId);
            // The board's rank is used only when its entry matches the database row in both total
            // and time; otherwise the rank would belong to another score.
            if (!mine || mine->total != s.total || mine->updatedMs != s.updatedMs) return;
            s.rank = ranking.rank(userId);
            ranked = true;
        });
    }
    // Also the way taken without rankings, or when the day's board was not there to be read.
    if (!ranked) s.rank = rankCounted(tx, day, s, userId);
    return s;
}

std::vector<BoardRow> neighbourhood(StoreTx& tx, const DayRankings* rankings, const std::string& day, std::int64_t userId) {
    std::vector<RankedEntry> around;
    int firstRank = 0;
    bool ranked = false;
    if (rankings) {
        rankings->with(day, [&](const Ranking& ranking) {
            const int rank = ranking.rank(userId);
            // Rank 0 means the user is not on the board; ranked stays false and the SQL version
            // decides.
            if (rank == 0) return;
            const std::int64_t count = ranking.size();
            int first = rank - 1;  // the row above, the user, the row below
            if (rank == 1) first = 1;
            if (rank == count && count >= 3) first = static_cast<int>(count) - 2;
            // The same window as in the SQL version, kept in step so both give the same rows.
            // firstRank is also where the numbering below begins.
            firstRank = std::max(first, 1);
            around = ranking.range(firstRank, 3);
            ranked = true;
        });
    }
    if (!ranked) return neighbourhood(tx, day, userId);
    std::vector<BoardRow> out;
    int rank = firstRank;
    for (const RankedEntry& e : around) {
        BoardRow b;
        b.userId = e.userId;
        b.score = e.total;
        b.updatedMs = e.updatedMs;
        b.lastGame = e.lastGame;
        b.rank = rank++;
        // Board entries carry no names, so they are looked up here, for three rows at most. A user
        // not found keeps the place and score with an empty name and image.
        if (auto u = tx.one("SELECT username, profile_image FROM users WHERE id = ?", {e.userId})) {
            b.username = u->text(0);
            b.profileImage = u->text(1);
        }
        out.push_back(std::move(b));
    }
    return out;
}

void addDayPoints(StoreTx& tx, DayRankings* rankings, const std::string& day, std::int64_t userId, std::int64_t delta,
                  std::int64_t gameId, std::int64_t nowMs) {
    addDayPoints(tx, day, userId, delta, gameId, nowMs);
    if (!rankings) return;
    // Read back because the upsert added to a total not known here; the board needs the resulting
    // sum, not the delta.
    const auto row = tx.one("SELECT user_id, total, updated_ms, last_game FROM day_scores WHERE day = ? AND user_id = ?",
                            {day, userId});
    if (!row) return;
    const RankedEntry now = entryOf(*row);
    std::optional<RankedEntry> before;
    bool loaded = false;
    rankings->change(day, [&](Ranking& ranking, bool& isLoaded, std::int64_t& newestMs, std::int64_t&) {
        loaded = isLoaded;
        if (!isLoaded) return;  // built whole from the database when first used
        // Taken before the new entry replaces it, since the rollback below needs the old one.
        before = ranking.find(userId);
        ranking.set(now);
        newestMs = std::max(newestMs, now.updatedMs);
    });
    // A board that was not loaded was not changed, so there is nothing to take back.
    if (!loaded) return;
    // Everything is captured by value because the locals are gone when the hook runs. A user who
    // had no entry before is removed rather than set to zero.
    tx.onRollback([rankings, day, userId, before] {
        rankings->change(day, [&](Ranking& ranking, bool&, std::int64_t&, std::int64_t&) {
            if (before) ranking.set(*before);
            else ranking.remove(userId);
        });
    });
}

LifetimeStats lifetimeStats(StoreTx& tx, std::int64_t userId) {
    LifetimeStats s;
    // SUM over no rows is NULL, hence the COALESCE; a user without counted games gets 0 for both.
    if (auto r = tx.one("SELECT COALESCE(SUM(points), 0), COUNT(*) FROM games WHERE user_id = ? AND counted = 1", {userId})) {
        s.totalPoints = r->i64(0);
        s.gamesEnded = r->i64(1);
    }
    // Among games with equal points the one updated earlier wins. With no counted game the fields
    // stay 0, which userRecord shows as an empty id and date.
    if (auto r = tx.one("SELECT id, points, updated_ms FROM games WHERE user_id = ? AND counted = 1 "
                        "ORDER BY points DESC, updated_ms ASC LIMIT 1",
                        {userId})) {
        s.bestGameId = r->i64(0);
        s.bestPoints = r->i64(1);
        s.bestGameMs = r->i64(2);
    }
    return s;
}

std::string pendingWinText(StoreTx& tx, std::int64_t userId) {
    auto r = tx.one("SELECT amount, period, claim_code FROM winners WHERE user_id = ? AND type = 'daily' AND claimed = 0 "
                    "ORDER BY added_ms DESC LIMIT 1",
                    {userId});
    if (!r) return "";
    json win = json::_object();
    win._set("amount", r->text(0));
    win._set("win_date", r->text(1));
    win._set("claim_code", r->text(2));
    return win.stringify();
}

}  // namespace zorvex::server
