#pragma once
// Day totals and the boards built from them. A day total is the sum of the points of the day's
// games; boards order best first, ties by the earlier time the total was reached.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorvex::server {

class StoreTx;
class DayRankings;

struct DayStanding {
    bool present = false;
    std::int64_t total = 0;
    int rank = 0;  // 0 when the user has no score that day
    std::int64_t updatedMs = 0;
    std::int64_t lastGame = 0;
};
DayStanding dayStanding(StoreTx& tx, const std::string& day, std::int64_t userId);

struct BoardRow {
    std::int64_t userId = 0;
    std::string username;
    std::string profileImage;
    std::int64_t score = 0;
    std::int64_t updatedMs = 0;
    std::int64_t lastGame = 0;
    int rank = 0;
};

std::vector<BoardRow> dayBoard(StoreTx& tx, const std::string& day, int limit, int offset = 0);
std::optional<BoardRow> dayLeader(StoreTx& tx, const std::string& day);
// Sums of day totals over [fromDay, toDay].
std::vector<BoardRow> rangeBoard(StoreTx& tx, const std::string& fromDay, const std::string& toDay, int limit);
// Up to three rows around the user on the day's board (the user's row included).
std::vector<BoardRow> neighbourhood(StoreTx& tx, const std::string& day, std::int64_t userId);

// Adds `delta` points of game `gameId` to the user's total of `day`.
void addDayPoints(StoreTx& tx, const std::string& day, std::int64_t userId, std::int64_t delta, std::int64_t gameId,
                  std::int64_t nowMs);

// The same over the in-memory boards (`rankings` null: counted in SQL as above). Ranks, counts
// and neighbours come from the day's board when it is loaded; the user's own total and the
// day's leader always from the database (the bonus is computed from them).
//
// In a write: loads the day's board the first time (every row of the day), then takes the rows
// that other servers changed since (at most once a second); call before the functions below.
void syncRanking(StoreTx& tx, DayRankings* rankings, const std::string& day);
DayStanding dayStanding(StoreTx& tx, const DayRankings* rankings, const std::string& day, std::int64_t userId);
std::vector<BoardRow> neighbourhood(StoreTx& tx, const DayRankings* rankings, const std::string& day, std::int64_t userId);
// Also moves the user on the day's board, when loaded (and back, if the write is rolled back).
void addDayPoints(StoreTx& tx, DayRankings* rankings, const std::string& day, std::int64_t userId, std::int64_t delta,
                  std::int64_t gameId, std::int64_t nowMs);

struct LifetimeStats {
    std::int64_t totalPoints = 0;
    std::int64_t gamesEnded = 0;
    std::int64_t bestPoints = 0;
    std::int64_t bestGameId = 0;
    std::int64_t bestGameMs = 0;
};
LifetimeStats lifetimeStats(StoreTx& tx, std::int64_t userId);

// The user's latest unclaimed daily prize as the JSON text the client announces
// ({"amount","win_date","claim_code"}), or "" when there is none.
std::string pendingWinText(StoreTx& tx, std::int64_t userId);

}  // namespace zorvex::server
