/*
 * Reads server date texts in two steps and converts HTTP dates both ways. readDateTimeText walks
 * the text from left to right with one index and records what it found; parseDateTime then narrows
 * that to the zones it accepts and drops the fraction. The HTTP pair relies on fixed columns and
 * shares the name tables below. Failed input gives nullopt, never a partly filled result.
 */
#include "net/records/date_time.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/text/text.h"

namespace zorvex {
namespace {

// Reads exactly `digits` decimal digits at `at`.
bool digitsAt(std::string_view s, std::size_t at, std::size_t digits, int& out) {
    // Callers may pass a position beyond the end; this check turns it into a plain failure.
    if (at + digits > s.size()) return false;
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
    }
    // Written only on success, so a failed read leaves the caller's value alone.
    out = value;
    return true;
}

}  // namespace

std::optional<DateTimeText> readDateTimeText(std::string_view text) {
    using namespace std::chrono;
    const std::string_view s = trimmed(text);
    DateTimeText r;
    int y = 0, mo = 0, d = 0;
    // The length test comes first because the separators are then indexed without further checks.
    if (s.size() >= 10 && s[4] == '-' && s[7] == '-' && digitsAt(s, 0, 4, y) && digitsAt(s, 5, 2, mo) &&
        digitsAt(s, 8, 2, d)) {
        r.usOrder = false;
    } else if (s.size() >= 10 && s[2] == '/' && s[5] == '/' && digitsAt(s, 0, 2, mo) && digitsAt(s, 3, 2, d) &&
               digitsAt(s, 6, 4, y)) {
        r.usOrder = true;
    } else {
        return std::nullopt;
    }
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // Rejects days such as 02/30, which sys_days would otherwise turn into a date in March.
    if (!date.ok()) return std::nullopt;
    r.day = sys_days{date};
    std::size_t i = 10;
    // A bare date ends here with hasTime false and a time of day of midnight.
    if (i == s.size()) return r;

    if (s[i] != ' ' && s[i] != 'T') return std::nullopt;
    int h = 0, mi = 0, sec = 0;
    if (!digitsAt(s, i + 1, 2, h) || i + 3 >= s.size() || s[i + 3] != ':' || !digitsAt(s, i + 4, 2, mi))
        return std::nullopt;
    // From the separator at 10, the hour takes 11-12, the colon 13 and the minute 14-15, so
    // reading goes on at 16.
    i += 6;
    r.hasTime = true;
    if (i < s.size() && s[i] == ':') {
        if (!digitsAt(s, i + 1, 2, sec)) return std::nullopt;
        i += 3;
        r.hasSeconds = true;
        if (i < s.size() && s[i] == '.') {
            const std::size_t start = ++i;
            std::int64_t value = 0;
            int used = 0;
            for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
                // Digits after the ninth are consumed but ignored, which keeps the value within
                // nanoseconds.
                if (used < 9) {
                    value = value * 10 + (s[i] - '0');
                    ++used;
                }
            }
            // A point must be followed by at least one digit.
            if (i == start) return std::nullopt;
            // Scales to nanoseconds: ".25" gives 25 after two digits, and seven more steps make
            // 250000000.
            for (; used < 9; ++used) value *= 10;
            r.fraction = nanoseconds{value};
        }
    }
    if (h > 23 || mi > 59 || sec > 59) return std::nullopt;
    r.timeOfDay = hours{h} + minutes{mi} + seconds{sec};

    if (i < s.size()) {
        if (s[i] == 'Z' || s[i] == 'z') {
            r.zone = s[i] == 'Z' ? DateTimeText::Zone::Z : DateTimeText::Zone::LowerZ;
            ++i;
        } else if (s[i] == '+' || s[i] == '-') {
            const int sign = s[i] == '-' ? -1 : 1;
            int oh = 0, om = 0;
            if (!digitsAt(s, i + 1, 2, oh)) return std::nullopt;
            std::size_t j = i + 3;
            if (j < s.size() && s[j] == ':') ++j;
            if (!digitsAt(s, j, 2, om) || oh > 14 || om > 59) return std::nullopt;
            r.zone = DateTimeText::Zone::Offset;
            // The sign covers hours and minutes together: "-05:30" gives -330 minutes, and utc()
            // subtracts it, moving the time 5.5 hours later.
            r.offset = minutes{sign * (oh * 60 + om)};
            i = j + 2;
        }
    }
    // Catches whatever the steps above left unread, such as text after the zone.
    if (i != s.size()) return std::nullopt;
    return r;
}

std::optional<DateTime> parseDateTime(std::string_view text) {
    const std::optional<DateTimeText> t = readDateTimeText(text);
    // The tables write UTC: a "Z" at most, never an offset; a fraction of a second is dropped.
    if (!t || (t->zone != DateTimeText::Zone::None && t->zone != DateTimeText::Zone::Z)) return std::nullopt;
    return DateTime{t->day + t->timeOfDay};
}

namespace {
// Indexed by weekday::c_encoding(), where Sunday is 0, so the order matters.
constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

std::optional<DateTime> parseHttpDate(std::string_view text) {
    using namespace std::chrono;
    const std::string_view s = trimmed(text);
    // "Sun, 06 Nov 1994 08:49:37 GMT": 29 characters in fixed places.
    if (s.size() != 29 || s.substr(3, 2) != ", " || s[7] != ' ' || s[11] != ' ' || s[16] != ' ' || s[19] != ':' ||
        s[22] != ':' || s.substr(25) != " GMT")
        return std::nullopt;
    int d = 0, y = 0, h = 0, mi = 0, sec = 0;
    if (!digitsAt(s, 5, 2, d) || !digitsAt(s, 12, 4, y) || !digitsAt(s, 17, 2, h) || !digitsAt(s, 20, 2, mi) ||
        !digitsAt(s, 23, 2, sec))
        return std::nullopt;
    unsigned mo = 0;
    for (unsigned m = 0; m < 12; ++m)
        if (s.substr(8, 3) == kMonths[m]) mo = m + 1;
    // Second 60 is allowed here for a leap second, unlike in readDateTimeText; 23:59:60 becomes
    // 00:00:00 of the next day.
    if (mo == 0 || h > 23 || mi > 59 || sec > 60) return std::nullopt;
    const year_month_day date{year{y}, month{mo}, day{static_cast<unsigned>(d)}};
    if (!date.ok()) return std::nullopt;
    const sys_days day{date};
    // The weekday must agree with the date, so a text with the wrong day name is refused.
    if (s.substr(0, 3) != kWeekdays[weekday{day}.c_encoding()]) return std::nullopt;
    return DateTime{day + hours{h} + minutes{mi} + seconds{sec}};
}

std::string formatHttpDate(DateTime time) {
    using namespace std::chrono;
    // floor rounds towards the past, so one second before the epoch gives 31 Dec 1969 and 23:59:59
    // rather than a negative time.
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss<seconds> t{time - day};
    char out[40];
    std::snprintf(out, sizeof out, "%s, %02u %s %04d %02d:%02d:%02d GMT", kWeekdays[weekday{day}.c_encoding()],
                  static_cast<unsigned>(date.day()), kMonths[static_cast<unsigned>(date.month()) - 1],
                  static_cast<int>(date.year()), static_cast<int>(t.hours().count()),
                  static_cast<int>(t.minutes().count()), static_cast<int>(t.seconds().count()));
    return out;
}

}  // namespace zorvex
