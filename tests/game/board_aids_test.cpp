// The player aids of the board: the two hint ladders, the stored hint and highlight settings,
// and how zone texts are shown.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/board/board_control.h"
#include "game/board/suggestions.h"
#include "game/summary/win_process.h"
#include "game/views/bonus_zones.h"
#include "platform/memory_preferences.h"

namespace zorvex::board {
namespace {

// Slots are given by number, 1 to 33, and stored at index slot - 1, so {5, 77} fills index 4.
// Every slot not listed holds -1, which these tests use as the empty mark.
rules::Board boardOf(std::initializer_list<std::pair<int, int>> slots) {
    rules::Board b;
    b.fill(-1);
    for (auto [slot, value] : slots) b[static_cast<std::size_t>(slot - 1)] = value;
    return b;
}

// Expected values are worked out in single precision, because rounding up turns even a tiny excess
// over a whole number into the next one.
int ceilSingle(float v) { return static_cast<int>(std::ceil(v)); }

TEST(HintLadders, StaticLadderSpreadsOneToAThousandAndKeepsPlacedNumbers) {
    const Suggestions s = StaticLadder(boardOf({{5, 77}}));
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(s[1], 32);
    EXPECT_EQ(s[2], 63);
    EXPECT_EQ(s[4], 77) << "a filled slot shows its own number";
    EXPECT_EQ(s[32], 1000);
}

TEST(HintLadders, DynamicLadderClimbsBetweenThePlacedNumbers) {
    // Empty board: from 1 at slot 1 to 1000 at slot 33 in 32 steps.
    const Suggestions empty = DynamicLadder(boardOf({}));
    EXPECT_EQ(empty[0], 1);
    EXPECT_EQ(empty[1], ceilSingle(1 + 999.f / 32));
    EXPECT_EQ(empty[1], 33);
    EXPECT_EQ(empty[32], 1000);
    // Neighbours may be equal but must never fall, since a hint lower than the one before it would
    // contradict the ascending order of the board.
    for (int i = 1; i < 33; ++i) EXPECT_GE(empty[static_cast<std::size_t>(i)], empty[static_cast<std::size_t>(i - 1)]) << i;

    // 500 in slot 17 only: 1 -> 500 over slots 2..16, 500 -> 1000 over 18..32, rounded up.
    const Suggestions mid = DynamicLadder(boardOf({{17, 500}}));
    // Slot 1 to slot 17 is 16 steps of 499 / 16 = 31.1875. Slot 2 expects 32.1875 rounded up to
    // 33, and slot 16 expects 468.8125 rounded up to 469.
    float m = 1;
    for (int slot = 2; slot <= 16; ++slot) {
        m += 499.f / 16;
        EXPECT_EQ(mid[static_cast<std::size_t>(slot - 1)], ceilSingle(m)) << "slot " << slot;
    }
    EXPECT_EQ(mid[16], 500);
    // The sum starts again from the placed number, with a new step of 500 / 16 = 31.25: slot 18
    // expects 532 and slot 32 expects 969.
    m = 500;
    for (int slot = 18; slot <= 32; ++slot) {
        m += 500.f / 16;
        EXPECT_EQ(mid[static_cast<std::size_t>(slot - 1)], ceilSingle(m)) << "slot " << slot;
    }
    EXPECT_EQ(mid[32], 1000);

    // Filled end slots anchor the ladder with their own numbers.
    const Suggestions ends = DynamicLadder(boardOf({{1, 100}, {33, 900}}));
    EXPECT_EQ(ends[0], 100);
    EXPECT_EQ(ends[32], 900);
    // Slot 17 is 16 steps of 25 above 100, exactly 500, so rounding up must leave it alone.
    EXPECT_EQ(ends[16], ceilSingle(100 + 16 * (800.f / 32)));
}

// The settings outlive a single test inside BoardControl, so they are forgotten before and after
// each one; the next read then comes from the store installed here.
class BoardSettings : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<MemoryPreferences>();
        // The plain pointer is taken before ownership moves to Preferences, and is valid only
        // while that store stays installed.
        prefs = owned.get();
        Preferences::install(std::move(owned));
        BoardControl::ForgetSettings();
    }
    void TearDown() override { BoardControl::ForgetSettings(); }
    MemoryPreferences* prefs = nullptr;
};

TEST_F(BoardSettings, ANewInstallationHasBothAidsOffWithTheDynamicLadder) {
    EXPECT_FALSE(BoardControl::SuggestionEnabled());
    EXPECT_FALSE(BoardControl::SuggestionSimple());
    EXPECT_FALSE(BoardControl::HighlightsEnabled());
}

TEST_F(BoardSettings, ChangesAreStoredAndEachSwitchKeepsTheOther) {
    int changes = 0;
    EventTokens tokens;
    tokens += BoardControl::OnSuggestionChange.subscribe([&] { ++changes; });
    // The first argument is the new value, the second tells whether to store it. The on/off state
    // and the choice of ladder share one stored integer, so each setter has to carry the other's
    // part over.
    BoardControl::SetSuggestionsActive(true, true);
    EXPECT_EQ(prefs->getInt("suggestions"), BoardControl::SUGGESTION_ON | BoardControl::SUGGESTION_DYNAMIC);
    BoardControl::SetSuggestionsSimple(true, true);
    EXPECT_TRUE(BoardControl::SuggestionEnabled()) << "switching the ladder keeps hints on";
    EXPECT_EQ(prefs->getInt("suggestions"), BoardControl::SUGGESTION_ON | BoardControl::SUGGESTION_SIMPLE);
    BoardControl::SetSuggestionsActive(false, true);
    EXPECT_TRUE(BoardControl::SuggestionSimple()) << "switching hints off keeps the ladder";
    // Checked before the unsaved change, so it covers just the three saved ones.
    EXPECT_EQ(changes, 3);
    // A change without saving (the tutorial's) leaves the stored value.
    BoardControl::SetSuggestionsActive(true, false);
    EXPECT_EQ(prefs->getInt("suggestions"), BoardControl::SUGGESTION_SIMPLE);
    // Forgetting drops the unsaved "on"; the next read finds the stored value, which has the
    // ladder but not the hints.
    BoardControl::ForgetSettings();
    EXPECT_FALSE(BoardControl::SuggestionEnabled());
}

TEST_F(BoardSettings, HighlightsReadTheStoredTextInAnyCase) {
    for (const char* stored : {"TRUE", "true", "True"}) {
        prefs->setString("highlighting_on", stored);
        // Without this, a later spelling could pass on the value remembered from an earlier one.
        BoardControl::ForgetSettings();
        EXPECT_TRUE(BoardControl::HighlightsEnabled()) << stored;
    }
    // Text other than "true" in some casing, such as "yes", reads as off.
    prefs->setString("highlighting_on", "yes");
    BoardControl::ForgetSettings();
    EXPECT_FALSE(BoardControl::HighlightsEnabled());
    BoardControl::SetHighlightsActive(true, true);
    EXPECT_EQ(prefs->getString("highlighting_on"), "true");
}

// The mark becomes one space between words, adds no second space where one already precedes it,
// and leaves nothing behind at the end of the text.
TEST(ZoneTexts, DescriptionsDropTheBreakMarkAndNumbersGetSeparators) {
    struct Case {
        const char* description;
        const char* shown;
    } cases[] = {
        {"Doubles your points|for the round.", "Doubles your points for the round."},
        {"Doubles your points |for the round.", "Doubles your points for the round."},
        {"No mark here", "No mark here"},
        {"Ends in a mark|", "Ends in a mark"},
    };
    for (const auto& c : cases) {
        BonusZone z;
        z.description = c.description;
        EXPECT_EQ(ZoneDescription(z), c.shown) << c.description;
    }
    EXPECT_EQ(FormatN0(0), "0");
    EXPECT_EQ(FormatN0(999), "999");
    EXPECT_EQ(FormatN0(2500), "2,500");
    EXPECT_EQ(FormatN0(1234567), "1,234,567");
    // The sign is not counted as a digit when grouping by threes.
    EXPECT_EQ(FormatN0(-4500), "-4,500");
}

}  // namespace
}  // namespace zorvex::board

namespace zorvex::board {
namespace {

// The claim page's address carries the user key; the log gets it masked.
TEST(ClaimPage, TheLoggedAddressHidesTheKey) {
    const std::string key(32, 'f');
    EXPECT_EQ(WinProcess::MaskKey("http://127.0.0.1:8033/user/?key=" + key + "&action=payment_update&type=win&game_id=7"),
              "http://127.0.0.1:8033/user/?key=****&action=payment_update&type=win&game_id=7");
    // Here the key is the last parameter, so the mask has to stop at the end of the text instead
    // of at an "&".
    EXPECT_EQ(WinProcess::MaskKey("http://127.0.0.1:8033/user/?key=" + key), "http://127.0.0.1:8033/user/?key=****");
    EXPECT_EQ(WinProcess::MaskKey("http://127.0.0.1:8033/user/"), "http://127.0.0.1:8033/user/");
}

}  // namespace
}  // namespace zorvex::board
