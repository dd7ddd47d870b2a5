#pragma once
// The game's calendar: the game day ends at midnight in the game's time zone (America/New_York
// by default), weeks run Monday to Sunday there. Days are written "YYYY-MM-DD".
#include <cstdint>
#include <string>
#include <string_view>

namespace zorvex::server {

class Calendar {
public:
    // Throws std::runtime_error for an unknown zone name.
    explicit Calendar(std::string_view zoneName = "America/New_York");

    std::string dayOf(std::int64_t utcMs) const;        // the game day holding this instant
    std::string weekStartOf(std::int64_t utcMs) const;   // the Monday of that day's week
    std::string weekEndOf(std::int64_t utcMs) const;     // the Sunday of that day's week
    std::int64_t nextMidnightMs(std::int64_t utcMs) const;  // the next day change, UTC ms
    static std::string addDays(std::string_view day, int days);
    static int weekdayOf(std::string_view day);          // Monday 0 .. Sunday 6
    std::string localTime(std::int64_t utcMs) const;     // "YYYY-MM-DD HH:MM:SS" in the zone

private:
    const void* zone_;  // const date::time_zone*
};

// "2026-12-23T01:02:03.456Z"
std::string isoUtc(std::int64_t utcMs);
// "2026-12-23 01:02:03" in UTC
std::string sqlUtc(std::int64_t utcMs);

}  // namespace zorvex::server
