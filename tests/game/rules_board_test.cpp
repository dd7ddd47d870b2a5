#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "game/rules/board_rules.h"

namespace zorvex::rules {
namespace {

// A board from (slot number 1..33, value) pairs; every other slot is empty.
Board boardOf(std::initializer_list<std::pair<int, int>> slots, int empty = 0) {
    Board b;
    b.fill(empty);
    for (auto [slot, value] : slots) b[static_cast<std::size_t>(slot - 1)] = value;
    return b;
}

struct RangeCase {
    const char* name;
    Board board;
    int number;
    int lowest, highest;
};

TEST(BoardRules, LegalRange) {
    const RangeCase cases[] = {
        {"empty board: anywhere", boardOf({}), 500, 0, 32},
        {"empty board, client's -1 slots", boardOf({}, -1), 500, 0, 32},
        {"below a lone number", boardOf({{17, 500}}), 300, 0, 16},
        {"above a lone number", boardOf({{17, 500}}), 700, 16, 32},
        {"between two numbers", boardOf({{5, 100}, {20, 900}}), 400, 4, 19},
        {"nearest bounds win", boardOf({{2, 50}, {5, 100}, {20, 900}, {30, 950}}), 400, 4, 19},
        {"the tile just placed is no bound", boardOf({{5, 100}, {11, 400}, {20, 900}}), 400, 4, 19},
        {"equal smaller numbers: the later one bounds", boardOf({{3, 100}, {8, 100}, {20, 900}}), 150, 7, 19},
        {"equal larger numbers: the earlier one bounds", boardOf({{3, 100}, {12, 900}, {20, 900}}), 150, 2, 11},
        {"smaller than slot 1", boardOf({{1, 100}, {10, 500}}), 50, 0, 0},
        {"larger than slot 33", boardOf({{20, 100}, {33, 500}}), 900, 32, 32},
    };
    for (const auto& c : cases) {
        const LegalRange r = calculateLowHighValues(c.board, c.number);
        EXPECT_EQ(r.lowestIndex, c.lowest) << c.name;
        EXPECT_EQ(r.highestIndex, c.highest) << c.name;
    }
}

TEST(BoardRules, PlacementCheck) {
    const Board b = boardOf({{3, 100}, {8, 100}, {20, 900}});
    struct Case {
        int index, number;
        bool ok;
    } cases[] = {
        {8, 150, true},     // slot 9, right after the second 100
        {19, 500, false},   // slot 20 is filled
        {20, 950, true},    // above 900
        {4, 150, false},    // between the two 100s: would break the order
        {5, 100, true},     // an equal number may sit between equal numbers
        {9, 100, true},     // or next to one with an empty slot
        {-1, 150, false},   // off the board
        {33, 150, false},   // off the board
        {10, 0, false},     // no number
    };
    for (const auto& c : cases) {
        EXPECT_EQ(canPlace(b, c.index, c.number), c.ok) << "index " << c.index << " number " << c.number;
    }
    std::array<int, SLOT_COUNT> slots{};
    const int n = legalSlots(b, 950, slots);
    ASSERT_EQ(n, 13);  // slots 21..33
    EXPECT_EQ(slots[0], 20);
    EXPECT_EQ(slots[12], 32);
    EXPECT_EQ(legalSlots(boardOf({{1, 100}}), 50, slots), 0);
}

TEST(BoardRules, LossTest) {
    struct Case {
        const char* name;
        Board board;
        int number;
        bool lost;
        int before, after;
    } cases[] = {
        {"empty board never loses", boardOf({}), 1, false, -1, -1},
        {"room between two numbers", boardOf({{5, 100}, {7, 200}}), 150, false, -1, -1},
        {"equal number next to an empty slot", boardOf({{5, 100}}), 100, false, -1, -1},
        {"below slot 1", boardOf({{1, 100}, {2, 300}}), 50, true, 0, 0},
        {"above slot 33", boardOf({{32, 100}, {33, 300}}), 400, true, 32, 32},
        // A number equal to numbers on the board fits wherever the placement rule offers an
        // empty slot next to them; the board and the server must not end the round there.
        {"equal to slot 1 beside an empty slot 2", boardOf({{1, 100}}), 100, false, -1, -1},
        {"equal to slot 1 with slot 2 filled marks slots 1 and 2", boardOf({{1, 100}, {2, 200}}), 100, true, 0, 1},
        {"enclosed by adjacent slots", boardOf({{5, 100}, {6, 200}}), 150, true, 4, 5},
        {"both adjacent slots hold it, room on either side", boardOf({{5, 100}, {6, 100}}), 100, false, -1, -1},
        {"equal to a pair's end with room after it", boardOf({{5, 100}, {6, 200}, {20, 900}}), 200, false, -1, -1},
        {"repeated numbers closed in on both sides", boardOf({{5, 100}, {6, 200}, {7, 200}, {8, 300}}), 200, true, 4, 7},
        {"repeated numbers with a gap inside", boardOf({{5, 100}, {6, 200}, {8, 200}, {9, 300}}), 200, false, -1, -1},
        {"client board with -1 slots", boardOf({{5, 100}, {6, 200}}, -1), 150, true, 4, 5},
        {"equal to slot 33 with slot 32 filled", boardOf({{32, 100}, {33, 300}}), 300, true, 31, 32},
    };
    for (const auto& c : cases) {
        const LoseResult r = checkLose(c.board, c.number);
        EXPECT_EQ(r.lost, c.lost) << c.name;
        EXPECT_EQ(r.lostBoxBefore, c.before) << c.name;
        EXPECT_EQ(r.lostBoxAfter, c.after) << c.name;
    }
}

// On any board built by legal placements, a number is lost exactly when the placement rule
// offers it no slot, and the marked slots are filled. Small number ranges deal many repeats.
TEST(BoardRules, LossTestAgreesWithPlacement) {
    unsigned seed = 12345;
    auto next = [&](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(range)) + 1;
    };
    std::array<int, SLOT_COUNT> slots{};
    int losses = 0, placements = 0;
    for (const int range : {1000, 60, 12}) {
        for (int round = 0; round < 300; ++round) {
            Board b{};
            for (int turn = 0; turn < 200; ++turn) {
                const int n = next(range);
                const LoseResult lose = checkLose(b, n);
                const int count = legalSlots(b, n, slots);
                ASSERT_EQ(lose.lost, count == 0) << "number " << n << " range " << range;
                if (lose.lost) {
                    ++losses;
                    ASSERT_TRUE(isFilled(b[static_cast<std::size_t>(lose.lostBoxBefore)]));
                    ASSERT_TRUE(isFilled(b[static_cast<std::size_t>(lose.lostBoxAfter)]));
                    ASSERT_LE(lose.lostBoxBefore, lose.lostBoxAfter);
                    continue;
                }
                ++placements;
                b[static_cast<std::size_t>(slots[static_cast<std::size_t>(next(1000)) % count])] = n;
                int last = 0;  // the filled slots stay in ascending order
                for (int v : b) {
                    if (!isFilled(v)) continue;
                    ASSERT_LE(last, v);
                    last = v;
                }
                if (filledCount(b) == SLOT_COUNT) break;
            }
        }
    }
    EXPECT_GT(losses, 0);
    EXPECT_GT(placements, 0);
}

}  // namespace
}  // namespace zorvex::rules
