#pragma once
// The dates and times of the server's answers, read in one place: ISO 8601 ("2026-06-01",
// "2026-06-01T12:00", "2026-06-01 12:00:00.25Z", "2026-06-01T14:00:00+02:00") and the US order
// of the older tables ("06/01/2026 12:00").
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zorvex {

// What a date-and-time text says, field by field, for each reader to take what it accepts.
struct DateTimeText {
    enum class Zone { None, Z, LowerZ, Offset };

    std::chrono::sys_days day;
    bool usOrder = false;     // "MM/DD/YYYY" rather than "YYYY-MM-DD"
    bool hasTime = false;     // a time of day followed the date
    bool hasSeconds = false;  // ... with its seconds
    std::chrono::seconds timeOfDay{0};
    std::chrono::nanoseconds fraction{0};  // of the second: at most nine digits are read
    Zone zone = Zone::None;
    std::chrono::minutes offset{0};  // east of UTC, for Zone::Offset

    // The moment in UTC (a text without a zone is taken as UTC).
    std::chrono::sys_time<std::chrono::nanoseconds> utc() const { return day + timeOfDay + fraction - offset; }
};

// Reads, around optional white space, "YYYY-MM-DD" or "MM/DD/YYYY", then optionally " " or "T"
// and "HH:MM[:SS[.digits]]", then optionally "Z", "z", "+HH:MM", "-HH:MM" or "±HHMM" (at most
// 14 hours). An impossible date or time, or anything else, gives nullopt.
std::optional<DateTimeText> readDateTimeText(std::string_view text);

// A calendar date and time as the server writes it (UTC, whole seconds). The zero value
// (the epoch) stands for "no date".
using DateTime = std::chrono::sys_seconds;

// Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.fff]]" (or with "T", optionally ending in "Z")
// and "MM/DD/YYYY[ HH:MM[:SS]]". Anything else, or an impossible date, gives nullopt.
std::optional<DateTime> parseDateTime(std::string_view text);

// The HTTP date of a "Date" header (IMF-fixdate, "Sun, 06 Nov 1994 08:49:37 GMT"), to the
// second. Reading accepts only that form (the obsolete ones are no longer sent); anything
// else gives nullopt.
std::optional<DateTime> parseHttpDate(std::string_view text);
std::string formatHttpDate(DateTime time);

}  // namespace zorvex
