/*
 * Checks how a round's score turns into bonus points, using zones built by two small helpers and a
 * ladder of eight. getBonusZonePoints picks a zone by the round's score or by a given index, and
 * its result carries that index, a pointer to the zone and the points to add. Ladder points are
 * net of the round's own score, so a doubled 15 earns 15 more rather than 30. The later tests
 * cover zones without a share value, single-precision rounding, the score to measure against, and
 * how a zone is classed and displayed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/rules/bonus_rules.h"

namespace zorvex::rules {
namespace {

BonusZone multiplierZone(int score, int multiplier) {
    BonusZone z;
    z.score = score;
    z.multiplier = multiplier;
    return z;
}

// A share zone holds its fraction in value, and isPercentage marks it as one. Without that flag
// the same field can name a multiple, as valueMultiple does further down. The minimum applies
// before the round's score is taken off: 250 at score 27 pays 223.
BonusZone shareZone(int score, float value, int minimum) {
    BonusZone z;
    z.score = score;
    z.isPercentage = true;
    z.value = value;
    z.minimum = minimum;
    return z;
}

// The default ladder: none, doubles, triples, quadruples, three shares of the way to first
// place, and the full board.
std::vector<BonusZone> ladder() {
    // Each entry gives the lowest score of its zone, in ascending order, and the zone runs up to
    // the next entry: 26 still belongs to the one that starts at 24. A case's index in the Ladder
    // test is a position in this list, so inserting an entry shifts the expected indexes.
    return {multiplierZone(0, 0),          multiplierZone(15, 2),       multiplierZone(20, 3),
            multiplierZone(24, 4),         shareZone(27, 0.25f, 250),   shareZone(29, 0.5f, 500),
            shareZone(31, 0.75f, 1000),    shareZone(33, 1.0f, 2500)};
}

// An index of -1 asks for a lookup by score, which finds nothing in an empty list or below the
// first zone's score. An index outside the list, such as 3 or -2 here, gives a null zone instead
// of reading out of bounds.
TEST(BonusRules, NoZone) {
    const std::vector<BonusZone> none;
    const BonusPoints r = getBonusZonePoints(none, 20, -1, 0, 0);
    EXPECT_EQ(r.index, -1);
    EXPECT_EQ(r.points, 0);
    EXPECT_EQ(r.zone, nullptr);

    const std::vector<BonusZone> fromTen = {multiplierZone(10, 2)};
    EXPECT_EQ(getBonusZonePoints(fromTen, 9, -1, 0, 0).index, -1);
    EXPECT_EQ(getBonusZonePoints(fromTen, 9, -1, 0, 0).points, 0);
    EXPECT_EQ(getBonusZonePoints(fromTen, 5, 3, 0, 0).zone, nullptr);  // index past the end
    EXPECT_EQ(getBonusZonePoints(fromTen, 5, -2, 0, 0).zone, nullptr);
}

TEST(BonusRules, Ladder) {
    const auto zones = ladder();
    // Traced for the quarter share: with b 1000 and L 5000 the gap is 4000, a quarter of it is
    // 1000, and less the score of 27 that leaves 973. With L 1400 the quarter is only 100, so the
    // minimum of 250 takes over and leaves 223.
    struct Case {
        const char* name;
        int score, b, L;
        int index, points;
    } cases[] = {
        {"below the doubles", 14, 0, 0, 0, 0},
        {"doubles", 15, 100, 900, 1, 15},
        {"triples at 20", 20, 100, 900, 2, 40},
        {"quadruples", 26, 0, 0, 3, 78},
        {"a quarter of the way", 27, 1000, 5000, 4, 1000 - 27},
        {"a quarter, at least 250", 27, 1000, 1400, 4, 250 - 27},
        {"no leader: the minimum is the round's total", 28, 0, 0, 4, 250 - 28},
        {"the player leads: the minimum", 30, 4000, 4000, 5, 500 - 30},
        {"three quarters", 32, 0, 4000, 6, 3000 - 32},
        {"full board: first place plus one", 33, 1000, 9000, 7, 8001 - 33},
        {"full board: at least 2,500", 33, 0, 100, 7, 2500 - 33},
    };
    for (const auto& c : cases) {
        const BonusPoints r = getBonusZonePoints(zones, c.score, -1, c.b, c.L);
        EXPECT_EQ(r.index, c.index) << c.name;
        EXPECT_EQ(r.points, c.points) << c.name;
        // This has to be an assertion that stops the test, so a missing zone is reported once
        // before its address is compared.
        ASSERT_NE(r.zone, nullptr) << c.name;
        // The result points into the caller's vector and is no copy, so the vector must outlive
        // the result.
        EXPECT_EQ(r.zone, &zones[static_cast<std::size_t>(c.index)]) << c.name;
    }
    // The full board's day total lands one point above the leader.
    const BonusPoints full = getBonusZonePoints(zones, 33, -1, 1000, 9000);
    EXPECT_EQ(1000 + 33 + full.points, 9001);
}

// These zones have no share flag and follow other sums. A full board pays the larger of L and the
// minimum, plus one, less the score: 500 + 1 - 33 = 468, with b left out. A fixed share takes b
// off but not the score: half of 1000 less 300 is 200. Where the sum would be negative, as in 11 -
// 33, the points stop at 0.
TEST(BonusRules, ZonesWithoutValue) {
    BonusZone fixedShare;
    fixedShare.percentage = 0.5f;
    BonusZone fixedShareMin = fixedShare;
    fixedShareMin.minimum = 800;
    BonusZone fullBoard;
    BonusZone fullBoardMin;
    fullBoardMin.minimum = 500;
    BonusZone valueMultiple;  // a multiple zone that also names its factor in `value`
    valueMultiple.value = 2;
    valueMultiple.multiplier = 2;
    BonusZone plain;
    plain.multiplier = 1;
    struct Case {
        const char* name;
        BonusZone zone;
        int score, b, L, points;
    } cases[] = {
        {"full board, L 100, minimum 0", fullBoard, 33, 7, 100, 68},
        {"full board, L below the minimum", fullBoardMin, 33, 0, 100, 468},
        {"full board, L above the minimum", fullBoardMin, 33, 0, 900, 868},
        {"full board, small L", fullBoard, 33, 0, 10, 0},
        {"half of L", fixedShare, 20, 300, 1000, 200},
        {"half of L, at least the minimum", fixedShareMin, 20, 300, 1000, 500},
        {"half of L below what the player has", fixedShare, 20, 700, 1000, 0},
        {"multiple named by value", valueMultiple, 16, 0, 0, 16},
        {"plain", plain, 16, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const std::vector<BonusZone> zones = {c.zone};
        // Index 0 names the zone directly, so the case does not depend on the score reaching it.
        EXPECT_EQ(getBonusZonePoints(zones, c.score, 0, c.b, c.L).points, c.points) << c.name;
    }
}

TEST(BonusRules, SinglePrecision) {
    // 0.7f * 10 is 7 in single precision but 6.99999988 in double: the floor must see 7.
    const std::vector<BonusZone> zones = {shareZone(0, 0.7f, 0)};
    // The minimum is 0 so that it cannot hide the rounding. A floor of 6 would give 1 point here
    // instead of 2.
    EXPECT_EQ(getBonusZonePoints(zones, 5, -1, 0, 10).points, 7 - 5);
}

// Without a leader the reference is 0. When the leader's id is the player's own, the player's 300
// is used and the leader record's 900 is ignored; someone else's 900 is taken as it stands.
TEST(BonusRules, ReferenceScore) {
    EXPECT_EQ(referenceScore(std::nullopt, 7, 300), 0);
    EXPECT_EQ(referenceScore(TodayLeader{7, 900}, 7, 300), 300);
    EXPECT_EQ(referenceScore(TodayLeader{8, 900}, 7, 300), 900);
}

// A score of 33 makes the kind Rocket even in a quadruple zone, while the displayed multiplier
// stays 4, because the display functions look at the zone alone. A value of 3 without the share
// flag shows as a multiplier and leaves the fraction at 0.
TEST(BonusRules, ZoneKinds) {
    BonusZone valueMultiple;
    valueMultiple.value = 3;
    struct Case {
        const char* name;
        BonusZone zone;
        int score;
        ZoneKind kind;
        int multiplier;
        float fraction;
    } cases[] = {
        {"none", multiplierZone(0, 0), 5, ZoneKind::Plain, 0, 0},
        {"doubles", multiplierZone(15, 2), 15, ZoneKind::Multiplier, 2, 0},
        {"multiple by value", valueMultiple, 15, ZoneKind::Multiplier, 3, 0},
        {"share", shareZone(27, 0.25f, 250), 27, ZoneKind::Rocket, 1, 0.25f},
        {"full board in any zone", multiplierZone(24, 4), 33, ZoneKind::Rocket, 4, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zoneKind(c.zone, c.score), c.kind) << c.name;
        EXPECT_EQ(displayMultiplier(c.zone), c.multiplier) << c.name;
        EXPECT_FLOAT_EQ(displayFraction(c.zone), c.fraction) << c.name;
    }
}

}  // namespace
}  // namespace zorvex::rules
