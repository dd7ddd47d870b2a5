// What the undo offer, the shop and the invitation say.
#include <gtest/gtest.h>

#include "game/undo/undo_control.h"
#include "game/undo/undo_purchase_window.h"

namespace zorvex::board {
namespace {

// (The offers of one, two and three undos used are played in the end-to-end tests.)
TEST(UndoTexts, AnAlertOpenedAgainAfterThreeUndosHasNoTextAndNoPicture) {
    EXPECT_EQ(UndoControl::AlertText(3), "");
    EXPECT_EQ(UndoControl::AlertPicture(3), "");
    EXPECT_EQ(UndoControl::AlertPicture(2), "image_undo_used3");
}

TEST(UndoTexts, APacksIconGrowsWithItsSize) {
    const std::pair<int, const char*> cases[] = {{1, "image_undo_coins"},   {5, "image_undo_coins"},
                                                 {6, "image_undo_coins2"},  {15, "image_undo_coins2"},
                                                 {16, "image_undo_coins3"}, {40, "image_undo_coins3"}};
    for (const auto& [quantity, icon] : cases) EXPECT_STREQ(UndoButton::IconFor(quantity), icon) << quantity;
    EXPECT_EQ(UndoButton::NameFor(15), "15\n<size=60%>Undo Coins</size>");
}

}  // namespace
}  // namespace zorvex::board
