#include "net/records/date_time.h"

#include <cstddef>
#include <cstdint>

#include "platform/text/text.h"

namespace zorvex {
namespace {

// Reads exactly `digits` decimal digits at `at`.
bool digitsAt(std::string_view s, std::size_t at, std::size_t digits, int& out) {
    if (at + digits > s.size()) return false;
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
    }
    out = value;
    return true;
}

}  // namespace

std::optional<DateTimeText> readDateTimeText(std::string_view text) {
    using namespace std::chrono;
    const std::string_view s = trimmed(text);
    DateTimeText r;
    int y = 0, mo = 0, d = 0;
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
    if (!date.ok()) return std::nullopt;
    r.day = sys_days{date};
    std::size_t i = 10;
    if (i == s.size()) return r;

    if (s[i] != ' ' && s[i] != 'T') return std::nullopt;
    int h = 0, mi = 0, sec = 0;
    if (!digitsAt(s, i + 1, 2, h) || i + 3 >= s.size() || s[i + 3] != ':' || !digitsAt(s, i + 4, 2, mi))
        return std::nullopt;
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
                if (used < 9) {
                    value = value * 10 + (s[i] - '0');
                    ++used;
                }
            }
            if (i == start) return std::nullopt;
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
            r.offset = minutes{sign * (oh * 60 + om)};
            i = j + 2;
        }
    }
    if (i != s.size()) return std::nullopt;
    return r;
}

std::optional<DateTime> parseDateTime(std::string_view text) {
    const std::optional<DateTimeText> t = readDateTimeText(text);
    // The tables write UTC: a "Z" at most, never an offset; a fraction of a second is dropped.
    if (!t || (t->zone != DateTimeText::Zone::None && t->zone != DateTimeText::Zone::Z)) return std::nullopt;
    return DateTime{t->day + t->timeOfDay};
}

}  // namespace zorvex
