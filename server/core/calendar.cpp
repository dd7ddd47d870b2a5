/*
 * Turns UTC instants in milliseconds into calendar days of one time zone, and finds the instant of
 * the next local midnight. Days travel as "YYYY-MM-DD" text, which formatDay writes and parseDay
 * reads. Calendar's methods that start from an instant go through zone_, set in the constructor;
 * arithmetic on a day's text needs no zone.
 */
#include "server/core/calendar.h"

#include <date/date.h>
#include <date/tz.h>

#include <cstdio>
#include <stdexcept>

namespace zorvex::server {
namespace {

using namespace std::chrono;

// The cast checks nothing, so the pointer must come from locate_zone, as the constructor's does.
const date::time_zone* zoneOf(const void* z) { return static_cast<const date::time_zone*>(z); }

date::sys_time<milliseconds> toSys(std::int64_t ms) { return date::sys_time<milliseconds>(milliseconds(ms)); }

std::string formatDay(date::year_month_day ymd) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return buf;
}

date::year_month_day parseDay(std::string_view day) {
    int y = 0;
    unsigned m = 0, d = 0;
    const std::string s(day);
    if (std::sscanf(s.c_str(), "%d-%u-%u", &y, &m, &d) != 3) throw std::invalid_argument("not a day: " + s);
    return date::year{y} / date::month{m} / date::day{d};
}

}  // namespace

Calendar::Calendar(std::string_view zoneName) : zone_(date::locate_zone(std::string(zoneName))) {}

std::string Calendar::dayOf(std::int64_t utcMs) const {
    const auto local = zoneOf(zone_)->to_local(toSys(utcMs));
    return formatDay(date::year_month_day{date::floor<date::days>(local)});
}

std::string Calendar::weekStartOf(std::int64_t utcMs) const {
    const auto local = zoneOf(zone_)->to_local(toSys(utcMs));
    const auto day = date::floor<date::days>(local);
    const date::weekday wd{day};
    // c_encoding counts from Sunday 0, so Wednesday is 3 and (3 + 6) % 7 gives 2 days back to
    // Monday.
    const int sinceMonday = static_cast<int>((wd.c_encoding() + 6) % 7);  // Monday 0 .. Sunday 6
    return formatDay(date::year_month_day{day - date::days{sinceMonday}});
}

std::string Calendar::weekEndOf(std::int64_t utcMs) const { return addDays(weekStartOf(utcMs), 6); }

std::int64_t Calendar::nextMidnightMs(std::int64_t utcMs) const {
    const auto* z = zoneOf(zone_);
    const auto local = z->to_local(toSys(utcMs));
    const auto tomorrow = date::floor<date::days>(local) + date::days{1};
    // A clock change can make local midnight occur twice or not at all; choose::earliest then
    // picks the first one or the moment of the change, where to_sys without it would throw. Adding
    // 24 hours instead would miss on days of 23 or 25 hours.
    const auto sys = z->to_sys(date::local_time<milliseconds>(tomorrow), date::choose::earliest);
    return sys.time_since_epoch().count();
}

std::string Calendar::addDays(std::string_view day, int days) {
    const date::sys_days d{parseDay(day)};
    return formatDay(date::year_month_day{d + date::days{days}});
}

int Calendar::weekdayOf(std::string_view day) {
    const date::weekday wd{date::sys_days{parseDay(day)}};
    return static_cast<int>((wd.c_encoding() + 6) % 7);
}

std::string Calendar::localTime(std::int64_t utcMs) const {
    const auto local = date::floor<seconds>(zoneOf(zone_)->to_local(toSys(utcMs)));
    return date::format("%Y-%m-%d %H:%M:%S", local);
}

// Keeps the milliseconds: 1500 gives 1970-01-01T00:00:01.500Z, where sqlUtc floors to 1970-01-01
// 00:00:01.
std::string isoUtc(std::int64_t utcMs) { return date::format("%FT%TZ", toSys(utcMs)); }

std::string sqlUtc(std::int64_t utcMs) {
    return date::format("%Y-%m-%d %H:%M:%S", date::floor<seconds>(toSys(utcMs)));
}

}  // namespace zorvex::server
