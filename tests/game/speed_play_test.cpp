// Speed play's readings: what an answer's speed play fields mean on the server's clock, and the
// countdown's texts.
#include <gtest/gtest.h>

#include "game/speedplay/speed_play_control.h"

namespace zorvex::board {
namespace {

using namespace std::chrono;
using Clock = system_clock;

// The end is judged by its distance from the server's time. Up to and including one hour it is a
// running window; one millisecond more makes it an offer. A free speed play can still have a
// running window, but it suppresses the offer.
TEST(SpeedPlayReading, AnEndMoreThanAnHourAheadOfTheServerIsAnOffer) {
    const Clock::time_point server = sys_days{2026y / June / 1} + 12h;
    // Pairs game time 100.0 with the server moment of the same answer. An end 33 seconds after
    // that moment therefore falls at 133.0 in game time.
    const AnswerTime at{100.0, server};  // whatever this device's clock says
    struct Case {
        const char* name;
        bool freespeed;
        // Distance from the server's moment to the end; nullopt stands for an answer that carries
        // no end.
        std::optional<Clock::duration> ahead;
        bool free, offer, window;
    };
    const std::vector<Case> cases = {
        {"nothing", false, std::nullopt, false, false, false},
        {"running window", false, std::chrono::seconds(30), false, false, true},
        {"exactly one hour is a running end", false, hours(1), false, false, true},
        {"just over an hour is the offer", false, hours(1) + milliseconds(1), false, true, false},
        {"the tile-ending-in-33 offer", false, hours(2), false, true, false},
        {"free", true, std::nullopt, true, false, false},
        {"free with a running window", true, std::chrono::seconds(20), true, false, true},
        {"free ignores an end far ahead", true, hours(2), true, false, false},
    };
    for (const Case& c : cases) {
        const std::optional<Clock::time_point> end = c.ahead ? std::optional(server + *c.ahead) : std::nullopt;
        const SpeedPlayControl::Reading r = SpeedPlayControl::Read(c.freespeed, end, at);
        EXPECT_EQ(r.free, c.free) << c.name;
        EXPECT_EQ(r.offer, c.offer) << c.name;
        EXPECT_EQ(r.windowEnd.has_value(), c.window) << c.name;
    }
    // Where the window ends on game time: counted from the answer's arrival.
    EXPECT_DOUBLE_EQ(at.gameTimeOf(server + std::chrono::seconds(33)), 133.0);
}

// Flooring keeps the display from showing more time than is left: 3.009 reads 3.00 and 0.999 reads
// 0.99, not 1.00. A countdown already past its end stays at 0.00.
TEST(SpeedPlayCountdown, WholeSecondsWithAPointAndTheHundredthsFloored) {
    const std::vector<std::tuple<double, const char*, const char*>> cases = {
        {12.05, "12.", "05"}, {3.009, "3.", "00"}, {33.0, "33.", "00"}, {0.999, "0.", "99"}, {-1.0, "0.", "00"},
    };
    for (const auto& [left, whole, hundredths] : cases) {
        const auto [w, h] = SpeedPlayControl::CountdownTexts(left);
        EXPECT_EQ(w, whole) << left;
        EXPECT_EQ(h, hundredths) << left;
    }
}

}  // namespace
}  // namespace zorvex::board
