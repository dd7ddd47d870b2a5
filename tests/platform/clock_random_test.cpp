/*
 * Checks the clocks and the random generator that game code gets its time and chance from. A
 * SimClock moves game time and UTC together by the amounts it is told, while a RealClock takes
 * game time from frames and UTC from the system. The random tests rely on fixed seeds, so each run
 * draws the same numbers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <set>
#include <vector>

#include "platform/clock.h"
#include "platform/random.h"

namespace zorvex {
namespace {

using namespace std::chrono;

TEST(SimClock, FramesAndAdvanceMoveGameTimeAndUtcTogether) {
    // One minute before midnight, so the 60 s of game time that follow end on the next day.
    SimClock clock(sys_days{year{2026} / March / 7} + hours{23} + minutes{59});
    const Clock::UtcTime start = clock.utcNow();
    for (int i = 0; i < 600; ++i) clock.beginFrame(1.0 / 60.0);
    EXPECT_EQ(clock.frameCount(), 600u);
    EXPECT_NEAR(clock.time(), 10.0, 1e-9);
    // Many small steps must not drift the wall clock away from game time.
    EXPECT_EQ(round<milliseconds>(clock.utcNow() - start), milliseconds(10000));
    // Moves time without counting a frame: 10 s from the 600 frames plus 50 s makes 60 s, which
    // brings UTC to midnight of 8 March.
    clock.advance(50.0);
    EXPECT_EQ(clock.frameCount(), 600u);
    EXPECT_NEAR(clock.time(), 60.0, 1e-9);
    EXPECT_EQ(floor<days>(clock.utcNow()), sys_days{year{2026} / March / 8});
    clock.setUtc(sys_days{year{2027} / January / 1});
    EXPECT_EQ(clock.utcNow(), sys_days{year{2027} / January / 1});
    EXPECT_NEAR(clock.time(), 60.0, 1e-9);  // game time untouched by setting UTC
}

TEST(RealClock, GameTimeFollowsFramesAndUtcIsTheSystemClock) {
    RealClock clock;
    // Two frames of 0.25 s add up to 0.5 s of game time, however little real time has passed.
    clock.beginFrame(0.25);
    clock.beginFrame(0.25);
    EXPECT_DOUBLE_EQ(clock.time(), 0.5);
    EXPECT_DOUBLE_EQ(clock.deltaTime(), 0.25);
    EXPECT_LE(abs(clock.utcNow() - system_clock::now()), seconds(5));
}

TEST(Random, SameSeedSameSequenceAndReseedingRepeats) {
    Random a(42), b(42), c(43);
    std::vector<int> first, second, other;
    for (int i = 0; i < 50; ++i) {
        first.push_back(a.range(1, 1001));
        second.push_back(b.range(1, 1001));
        other.push_back(c.range(1, 1001));
    }
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    // Seeding the shared generator with 42 must replay the sequence of the separate generator that
    // was seeded with 42.
    Random::reseedShared(42);
    std::vector<int> shared;
    for (int i = 0; i < 50; ++i) shared.push_back(Random::shared().range(1, 1001));
    EXPECT_EQ(shared, first);
}

TEST(Random, RangeCoversExactlyItsBounds) {
    struct Case {
        int min, max;
    };
    // The upper bound is excluded: {-3, 3} allows -3 to 2, which is six values and equals max -
    // min.
    const Case cases[] = {{0, 2}, {1, 7}, {-3, 3}, {1, 1001}};
    Random random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << ")");
        std::set<int> seen;
        // Enough draws for the widest case, 1000 values at about 20 draws each, to hit every
        // value.
        for (int i = 0; i < 20000; ++i) {
            const int v = random.range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            seen.insert(v);
        }
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.max - c.min));
    }
}

TEST(Random, EmptyAndExtremeRangesAreSafe) {
    Random random(1);
    // An empty or reversed range has nothing to choose from and returns its lower bound.
    EXPECT_EQ(random.range(5, 5), 5);
    EXPECT_EQ(random.range(9, 2), 9);
    bool negative = false, positive = false;
    for (int i = 0; i < 200; ++i) {
        // The width of this range does not fit in an int. Seeing both signs shows that the draws
        // are not stuck in one half.
        const int v = random.range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
        const double d = random.value();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
    EXPECT_TRUE(negative && positive);
}

}  // namespace
}  // namespace zorvex
