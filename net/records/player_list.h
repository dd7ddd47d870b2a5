#pragma once
// The compact row tables of the "winners", "todayscores" and ranking answers: each list is a
// JSON array of rows, each row an array of texts, turned into typed records by position.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/records/date_time.h"
#include "platform/json/mapper.h"

namespace zorvex {

// One past winner of the daily prize.
struct WinnerData {
    DateTime date{};
    std::int32_t score = 0;
    float amount = 0;  // dollars
    std::int32_t yourScore = 0;
    std::int32_t userId = 0;
    std::optional<std::string> username;
    std::optional<std::string> profileURL;
};

struct Winners {
    std::vector<WinnerData> Data;
};

// One row of a leaderboard neighbourhood. Rows order by rank, lowest first.
struct RankingData {
    std::int32_t userId = 0;
    std::int32_t gameId = 0;
    std::int32_t score = 0;
    DateTime date{};
    std::int32_t rank = 0;
    std::optional<std::string> username;
    std::optional<std::string> profileURL;

    int CompareTo(const RankingData& other) const { return (rank > other.rank) - (rank < other.rank); }
    friend bool operator<(const RankingData& a, const RankingData& b) { return a.rank < b.rank; }
};

struct Ranking {
    std::vector<RankingData> Data;
};

// The raw table, mapped from {"data": [[...], ...]}.
struct PlayerListObject {
    std::vector<std::vector<std::string>> Data;

    // Both conversions read positions 0 to 6 in order and stop at the first that is missing
    // or does not read; the fields read so far keep their values, the rest their defaults.
    // They never fail.
    static WinnerData ConvertToWinner(const std::vector<std::string>& row);
    static RankingData ConvertToRanking(const std::vector<std::string>& row);
};

ZORVEX_FIELDS(PlayerListObject) { v("Data", r.Data); }

// The "todayscores" answer: text -> text -> list of scores.
struct DailyRounds {
    OrderedMap<OrderedMap<std::vector<std::int32_t>>> data;
};

ZORVEX_FIELDS(DailyRounds) { v("data", r.data); }

}  // namespace zorvex
