#include <gtest/gtest.h>

#include <set>

#include "server/core/calendar.h"
#include "server/core/random.h"

namespace zorvex::server {
namespace {

constexpr std::int64_t utc(int y, int mo, int d, int h, int mi) {
    // days from civil (proleptic Gregorian), enough for these dates
    const int yy = mo <= 2 ? y - 1 : y;
    const int era = yy / 400;
    const int yoe = yy - era * 400;
    const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
    return ((days * 24 + h) * 60 + mi) * 60 * 1000;
}

TEST(Calendar, TheGameDayEndsAtMidnightInNewYork) {
    const Calendar cal;
    struct Case {
        std::int64_t at;
        const char* day;
    } cases[] = {
        {utc(2026, 12, 23, 4, 59), "2026-12-22"},  // 23:59 EST
        {utc(2026, 12, 23, 5, 0), "2026-12-23"},   // midnight EST
        {utc(2026, 7, 1, 3, 59), "2026-06-30"},    // 23:59 EDT
        {utc(2026, 7, 1, 4, 0), "2026-07-01"},     // midnight EDT
        {utc(2026, 3, 8, 4, 59), "2026-03-07"},    // the night clocks go forward
        {utc(2026, 3, 8, 5, 0), "2026-03-08"},
    };
    for (const auto& c : cases) EXPECT_EQ(cal.dayOf(c.at), c.day) << c.at;
    EXPECT_EQ(cal.nextMidnightMs(utc(2026, 12, 22, 20, 0)), utc(2026, 12, 23, 5, 0));
    EXPECT_EQ(cal.nextMidnightMs(utc(2026, 7, 1, 12, 0)), utc(2026, 7, 2, 4, 0));
    // Weeks run Monday to Sunday.
    EXPECT_EQ(cal.weekStartOf(utc(2026, 12, 27, 20, 0)), "2026-12-21");  // a Sunday
    EXPECT_EQ(cal.weekStartOf(utc(2026, 12, 28, 20, 0)), "2026-12-28");  // a Monday
    EXPECT_EQ(cal.weekEndOf(utc(2026, 12, 23, 20, 0)), "2026-12-27");
    EXPECT_EQ(Calendar::addDays("2026-12-31", 1), "2027-01-01");
    EXPECT_EQ(Calendar::weekdayOf("2026-12-27"), 6);
    EXPECT_EQ(isoUtc(utc(2026, 12, 23, 1, 2) + 3456), "2026-12-23T01:02:03.456Z");
    EXPECT_THROW(Calendar("Nowhere/Atlantis"), std::runtime_error);
}

TEST(GameNumbers, UniformRangeAndResumable) {
    const std::string seed = GameNumbers::newSeed();
    ASSERT_EQ(seed.size(), 64u);
    std::set<int> seen;
    for (int i = 0; i < 20000; ++i) {
        const int n = GameNumbers::draw(seed, i);
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 1000);
        seen.insert(n);
    }
    EXPECT_GT(seen.size(), 990u);  // 20,000 draws miss a given number with probability ~2e-9
    // The sequence is a function of (seed, index): resumable after a restart, shared by a seed.
    EXPECT_EQ(GameNumbers::draw(seed, 12345), GameNumbers::draw(seed, 12345));
    const std::string other = GameNumbers::newSeed();
    int same = 0;
    for (int i = 0; i < 100; ++i) same += GameNumbers::draw(seed, i) == GameNumbers::draw(other, i);
    EXPECT_LT(same, 10);
    EXPECT_THROW(GameNumbers::draw("zz", 0), std::invalid_argument);
    EXPECT_EQ(randomHex(16).find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(randomCode(6).find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string::npos);
}

}  // namespace
}  // namespace zorvex::server
