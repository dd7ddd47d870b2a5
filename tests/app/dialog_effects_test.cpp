// The server client's dialog requests reach the dialog service.
#include "app/dialogs/dialog_effects.h"
#include "tests/app/dialog_fixture.h"

namespace zorvex::dialog_test {
namespace {

// Requests go through the ConnectionEffects interface while the persistent dialog is already open,
// so one that queued instead of stacking would leave instances empty and fail the size check. The
// retry counter proves that the callback given to the interface reaches the button.
TEST_F(DialogTest, TheServerClientsDialogsAreRealDialogs) {
    ASSERT_NE(dynamic_cast<DialogEffects*>(&ConnectionEffects::current()), nullptr);
    openService();
    int retried = 0;
    PopupWindowControl::ShowSimpleDialog("Busy", "m", {}, {}, PopupWindowControl::NONE);
    ConnectionEffects::current().ShowSimpleDialog("Error", "Unknown Error", [&] { ++retried; }, std::nullopt,
                                                  ConnectionEffects::NEW_INSTANCE);
    ASSERT_EQ(PopupWindow::instances.size(), 1u);  // on top of the open dialog, at once
    PopupWindow& error = *PopupWindow::instances.back();
    EXPECT_EQ(ui.text(part(error, "Title")), "Error");
    EXPECT_EQ(ui.text(part(error, "Content/Frame/Message/Text")), "Unknown Error");
    ASSERT_TRUE(ui.tap(button1(error)));
    EXPECT_EQ(retried, 1);

    ConnectionEffects::current().CloseAll();
    EXPECT_FALSE(PopupWindow::IsVisible());
    // The backdrop makes the window's node active without counting as a visible dialog, so both
    // are checked; CloseWindow has to deactivate the node again.
    ConnectionEffects::current().ShowBackdrop();
    EXPECT_TRUE(persistent().node().activeInHierarchy());
    EXPECT_FALSE(PopupWindow::IsVisible());
    ConnectionEffects::current().CloseWindow();
    EXPECT_FALSE(persistent().node().activeInHierarchy());
}

}  // namespace
}  // namespace zorvex::dialog_test
