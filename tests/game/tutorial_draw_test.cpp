// The tutorial round's numbers, dealt on the device: the script, the prepared board, and the
// draw that always fits and always ends.
#include <gtest/gtest.h>

#include <random>

#include "game/tutorial/tutorial_draw.h"
#include "net/exchanges/number_exchange.h"

namespace zorvex::tutorial {
namespace {

rules::Board emptyBoard() {
    rules::Board b;
    b.fill(-1);
    return b;
}

TEST(TutorialDraw, TheScriptFitsThreeTimesOnThePreparedBoardAndTheFourthNumberFitsNowhere) {
    for (unsigned seed = 0; seed < 200; ++seed) {
        std::mt19937 rng(seed);
        rules::Board b = emptyBoard();
        PrepareBoard(b, rng);
        ASSERT_GE(b[10], 320);
        ASSERT_LE(b[10], 329);
        ASSERT_GE(b[32], 940);
        ASSERT_LE(b[32], 968);
        std::deque<int> script = DealScript(rng);
        ASSERT_EQ(script.size(), 4u);
        for (int i = 0; i < 3; ++i) {
            const LocalNumber n = NextNumber(script, b, rng);
            ASSERT_EQ(n.status, GAME_PLAYING) << "seed " << seed << " number " << n.number;
            std::array<int, rules::SLOT_COUNT> slots{};
            const int legal = rules::legalSlots(b, n.number, slots);
            ASSERT_GT(legal, 0);
            b[static_cast<std::size_t>(slots[static_cast<std::size_t>(legal / 2)])] = n.number;
        }
        const LocalNumber last = NextNumber(script, b, rng);
        EXPECT_EQ(last.status, GAME_LOSE) << "seed " << seed;
        EXPECT_GE(last.number, 970);
        EXPECT_TRUE(script.empty());
    }
}

TEST(TutorialDraw, AfterTheScriptEveryNumberFitsUntilTheBoardIsFull) {
    // Boards filled by the draw itself, slot by slot, to the last slot.
    for (unsigned seed = 0; seed < 100; ++seed) {
        std::mt19937 rng(seed);
        rules::Board b = emptyBoard();
        std::deque<int> none;
        for (int placed = 0; placed < rules::SLOT_COUNT; ++placed) {
            const LocalNumber n = NextNumber(none, b, rng);
            std::array<int, rules::SLOT_COUNT> slots{};
            const int legal = rules::legalSlots(b, n.number, slots);
            if (n.status == GAME_LOSE) {
                // Only when no number can fit: every empty slot sits between neighbours with no room.
                EXPECT_EQ(legal, 0);
                break;
            }
            ASSERT_EQ(n.status, GAME_PLAYING);
            ASSERT_GT(legal, 0) << "seed " << seed << ": " << n.number << " was dealt as fitting";
            b[static_cast<std::size_t>(slots[static_cast<std::size_t>(rng() % static_cast<unsigned>(legal))])] = n.number;
        }
    }
}

TEST(TutorialDraw, AFullOrGaplessBoardEndsTheDeal) {
    std::mt19937 rng(7);
    rules::Board full{}, gapless = emptyBoard();
    for (int i = 0; i < rules::SLOT_COUNT; ++i) full[static_cast<std::size_t>(i)] = 10 + 30 * i;
    // 1, 2, 3, ... in every other slot, the ends filled: no empty slot has room for a number.
    for (int i = 0; i < rules::SLOT_COUNT; i += 2) gapless[static_cast<std::size_t>(i)] = i / 2 + 1;
    for (int i = 0; i < 50; ++i) {
        const LocalNumber n = DrawFitting(full, rng);
        EXPECT_EQ(n.status, GAME_END);
        EXPECT_EQ(n.number, 0);
    }
    int losses = 0;
    for (int i = 0; i < 50; ++i) {
        const LocalNumber n = DrawFitting(gapless, rng);
        ASSERT_GE(n.number, 1);
        ASSERT_LE(n.number, rules::MAXVAL);
        EXPECT_EQ(n.status, rules::checkLose(gapless, n.number).lost ? GAME_LOSE : GAME_PLAYING) << n.number;
        losses += n.status == GAME_LOSE;
    }
    EXPECT_GT(losses, 40) << "only the few numbers already on the board can still go somewhere";
    // A single number fits: it is always the one dealt.
    rules::Board single{};
    for (int i = 0; i < rules::SLOT_COUNT; ++i) single[static_cast<std::size_t>(i)] = i + 1;
    single[16] = -1;  // between 16 and 18: only 17
    const LocalNumber n = DrawFitting(single, rng);
    EXPECT_EQ(n.status, GAME_PLAYING);
    EXPECT_EQ(n.number, 17);
}

}  // namespace
}  // namespace zorvex::tutorial
