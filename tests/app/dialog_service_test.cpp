// The dialog service as a player meets it: requests that wait their turn, copies stacked on
// top, the back key, buttons that close before their callbacks run.
#include <string>
#include <vector>

#include "tests/app/dialog_fixture.h"

namespace zorvex::dialog_test {
namespace {

using W = PopupWindowControl;

// openService() is left out on purpose: the request itself has to start the service and stay
// pending until the window scene is there.
TEST_F(DialogTest, TheFirstRequestWaitsForTheWindowSceneThenShowsTheSimpleDialog) {
    DialogHandle h = W::ShowSimpleDialog("Sorry", "There appears to be a problem with your connection.", {}, std::nullopt, W::NONE);
    EXPECT_FALSE(h.IsDone());  // the window scene is still loading
    ASSERT_TRUE(ui.waitUntil([&] { return h.IsDone(); }, 1.0));
    EXPECT_TRUE(PopupWindow::IsVisible());
    EXPECT_EQ(ui.text(kPanel + "/Title"), "Sorry");
    EXPECT_EQ(ui.text(kPanel + "/Content/Frame/Message/Text"), "There appears to be a problem with your connection.");
    // An absent label gives the button its default text, and a simple dialog leaves the second
    // button inactive.
    EXPECT_EQ(ui.text(kPanel + "/Buttons/Bottom/Button1"), "Okay");
    EXPECT_FALSE(ui.isActive(kPanel + "/Buttons/Bottom/Button2"));
    EXPECT_TRUE(PopupWindow::LastTypeIs(PopupType::Simple));
    // A null action only closes the dialog.
    ASSERT_TRUE(ui.tap(kPanel + "/Buttons/Bottom/Button1")) << ui.lastError();
    EXPECT_FALSE(PopupWindow::IsVisible());
    // SetUp clears the played sounds after the sound manager has started, so the count covers the
    // single tap and nothing else.
    EXPECT_EQ(clicks(), 1);
}

TEST_F(DialogTest, AButtonClosesItsDialogBeforeItsCallbackRuns) {
    openService();
    // Starts as true so that a callback that never runs, or runs while the dialog is still open,
    // fails the check; only a close before the call turns it false.
    bool visibleInCallback = true;
    int ran = 0;
    W::ShowDualDialog("Exit", "Are you sure you\nwant to exit?", [&] {
        visibleInCallback = PopupWindow::IsVisible();
        ++ran;
    }, {}, "Leave", std::nullopt, W::NONE);
    EXPECT_EQ(ui.text(kPanel + "/Buttons/Bottom/Button1"), "Leave");
    EXPECT_EQ(ui.text(kPanel + "/Buttons/Bottom/Button2"), "No");
    ASSERT_TRUE(ui.tap(kPanel + "/Buttons/Bottom/Button1"));
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(visibleInCallback);
    EXPECT_EQ(clicks(), 1);
}

TEST_F(DialogTest, RequestsMadeWhileADialogIsOpenWaitAndTakeTurnsOneAtATime) {
    openService();
    DialogHandle a = W::ShowSimpleDialog("A", "first", {}, {}, W::NONE);
    ASSERT_TRUE(a.IsDone());
    DialogHandle b = W::ShowSimpleDialog("B", "second", {}, {}, W::NONE);
    DialogHandle c = W::ShowSimpleDialog("C", "third", {}, {}, W::NONE);
    // Nothing closes A during these frames, so passing time alone must neither build B or C nor
    // replace the title.
    ui.frames(10);
    EXPECT_FALSE(b.IsDone());
    EXPECT_FALSE(c.IsDone());
    EXPECT_EQ(ui.text(kPanel + "/Title"), "A");

    ASSERT_TRUE(ui.tap(kPanel + "/Buttons/Bottom/Button1"));
    // Closing A only frees the window; this frame gives the waiting requests their next poll, in
    // the order they were made.
    ui.frame();
    EXPECT_TRUE(b.IsDone());
    EXPECT_FALSE(c.IsDone());  // polled after B was built: the window was busy again
    EXPECT_EQ(ui.text(kPanel + "/Title"), "B");
    // C has to keep waiting for as long as B is open, not just for the frame in which B took the
    // window.
    ui.frames(10);
    EXPECT_FALSE(c.IsDone());

    ASSERT_TRUE(ui.tap(kPanel + "/Buttons/Bottom/Button1"));
    ui.frame();
    EXPECT_TRUE(c.IsDone());
    EXPECT_EQ(ui.text(kPanel + "/Title"), "C");
}

TEST_F(DialogTest, ARoutineCanWaitOnTheHandleUntilTheDialogIsBuilt) {
    openService();
    W::ShowSimpleDialog("Busy", "first", {}, {}, W::NONE);
    std::vector<std::string> steps;
    RoutineOwner owner(engine);
    // The vector comes in as a pointer parameter, not as a capture. Parameters are copied into the
    // coroutine's frame, while captures live in the lambda object, a temporary that is gone after
    // this statement although the routine is still suspended at co_await.
    owner.start([](std::vector<std::string>* out) -> Routine {
        DialogHandle h = W::ShowSimpleDialog("Next", "second", {}, {}, W::NONE);
        out->push_back("asked");
        co_await h;
        out->push_back(h.window() ? "built" : "no window");
    }(&steps));
    // Busy still holds the window, so the routine has run up to co_await and no further. After
    // Close() the second step reads h.window(), which must be set by the time the routine resumes.
    ui.frames(3);
    EXPECT_EQ(steps, std::vector<std::string>{"asked"});
    PopupWindow::Close();
    ui.frames(3);
    EXPECT_EQ(steps, (std::vector<std::string>{"asked", "built"}));
}

TEST_F(DialogTest, ANewInstanceCopyShowsAtOnceAboveAndClosingItLeavesTheDialogBelow) {
    openService();
    int belowRan = 0, aboveRan = 0;
    W::ShowSimpleDialog("Below", "waiting", [&] { ++belowRan; }, {}, W::NONE);
    // Below keeps the persistent window busy, so a plain request would have to wait here;
    // NEW_INSTANCE is what lets the handle be done as soon as the call returns.
    DialogHandle top = W::ShowSimpleDialog("Error", "Unknown Error", [&] { ++aboveRan; }, {}, W::NEW_INSTANCE);
    ASSERT_TRUE(top.IsDone());
    PopupWindow* copy = top.window();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, PopupWindow::instance);
    // The path is saved now because the tap further down destroys the copy, after which the
    // pointer must not be used to ask for it.
    const std::string copyPath = copy->node().path();
    // The first copy sits at depth 100. The list holds copies only and not the persistent window,
    // so its size is 1 although two windows are open.
    EXPECT_EQ(PopupWindow::globalDepth, 100);
    EXPECT_EQ(PopupWindow::instances.size(), 1u);
    EXPECT_GT(copy->rootCanvas->sortingOrder, persistent().rootCanvas->sortingOrder);
    EXPECT_EQ(ui.text(part(*copy, "Title")), "Error");
    EXPECT_EQ(ui.text(kPanel + "/Title"), "Below");
    // The persistent window's button is covered by the copy's.
    EXPECT_EQ(ui.hitAt(kPanel + "/Buttons/Bottom/Button1").rfind(copy->node().path(), 0), 0u);

    ASSERT_TRUE(ui.tap(button1(*copy))) << ui.lastError();
    EXPECT_EQ(aboveRan, 1);
    // Both dialogs have a button at the same place on screen; one tap must run the callback of the
    // upper one and leave the lower one waiting.
    EXPECT_EQ(belowRan, 0);
    EXPECT_EQ(PopupWindow::globalDepth, 0);
    EXPECT_TRUE(PopupWindow::instances.empty());
    EXPECT_TRUE(PopupWindow::IsVisible());
    EXPECT_FALSE(ui.findOptional(copyPath));  // the copy is destroyed
    EXPECT_EQ(ui.text(kPanel + "/Title"), "Below");
}

TEST_F(DialogTest, ACopyMadeWhileTheWindowBelowStillScalesInGrowsToFullSize) {
    openService();
    W::ShowSimpleDialog("Below", "m", {}, {}, W::NONE);
    // The reference size is taken only after the scale-in has ended, because the world rectangle
    // shrinks and grows with the window's scale.
    settle();
    const scene::Vec2 full = persistent().windowTrans->worldRect().size();
    // The window below has just started popping in again when the copy is made from it.
    PopupWindow::Close();
    W::ShowSimpleDialog("Below", "m", {}, {}, W::NONE);
    // There is no settle() between the two requests, so the copy is made from a window that is
    // still small. If the copy took that momentary scale for its full size, it would stay smaller
    // than the reference.
    DialogHandle top = W::ShowSimpleDialog("Error", "Unknown Error", {}, {}, W::NEW_INSTANCE);
    settle();
    const scene::Vec2 copy = top.window()->windowTrans->worldRect().size();
    EXPECT_NEAR(copy.x, full.x, 1.f);
    EXPECT_NEAR(copy.y, full.y, 1.f);
}

TEST_F(DialogTest, CopiesClosedOutOfOrderStillLeaveTheWindowFreeForWaitingRequests) {
    openService();
    DialogHandle lower = W::ShowSimpleDialog("Error", "first", {}, {}, W::NEW_INSTANCE);
    DialogHandle upper = W::ShowSimpleDialog("Error", "second", {}, {}, W::NEW_INSTANCE);
    ASSERT_TRUE(lower.window()->close());
    // The depth follows the highest open copy, not the number of copies: one copy is left, yet the
    // value is 200 and not 100.
    EXPECT_EQ(PopupWindow::globalDepth, 200);  // the upper copy still shows
    DialogHandle waiting = W::ShowSimpleDialog("Next", "m", {}, {}, W::NONE);
    ASSERT_TRUE(upper.window()->close());
    // From 200 the depth has to fall straight to 0. Stopping at 100 would count the lower copy,
    // which is already closed.
    EXPECT_EQ(PopupWindow::globalDepth, 0);
    ui.frame();
    EXPECT_TRUE(waiting.IsDone());
    EXPECT_EQ(ui.text(kPanel + "/Title"), "Next");
}

TEST_F(DialogTest, TheBackKeyClosesTheTopmostCopyFirstThenTheWindowAndRunsNoCallback) {
    openService();
    int ran = 0;
    // All three callbacks raise the same counter, so a single zero check at the end covers every
    // dialog the back key closes.
    W::ShowSimpleDialog("Base", "m", [&] { ++ran; }, {}, W::NONE);
    W::ShowSimpleDialog("One", "m", [&] { ++ran; }, {}, W::NEW_INSTANCE);
    W::ShowSimpleDialog("Two", "m", [&] { ++ran; }, {}, W::NEW_INSTANCE);
    EXPECT_EQ(PopupWindow::globalDepth, 200);
    EXPECT_TRUE(PopupWindow::LastTypeIs(PopupType::Simple));

    ui.pressBack();
    EXPECT_EQ(PopupWindow::globalDepth, 100);
    ASSERT_EQ(PopupWindow::instances.size(), 1u);
    // Two was the newest copy and went first, so the one left in the list is One.
    EXPECT_EQ(PopupWindow::instances[0]->titleLabel.text(), "One");
    ui.pressBack();
    EXPECT_EQ(PopupWindow::globalDepth, 0);
    EXPECT_TRUE(PopupWindow::IsVisible());
    ui.pressBack();
    EXPECT_FALSE(PopupWindow::IsVisible());
    // One click for each press that closed something: two copies and then the window itself.
    EXPECT_EQ(clicks(), 3);
    ui.pressBack();  // nothing left to close: no click
    EXPECT_EQ(clicks(), 3);
    EXPECT_EQ(ran, 0);

    W::ShowSimpleDialog("Again", "m", {}, {}, W::NONE);
    // The flag is static and outlives this test; SetUp sets it back to false for the next one.
    PopupWindowControl::DisableEscapeEvent = true;
    ui.pressBack();
    EXPECT_TRUE(PopupWindow::IsVisible());
}

TEST_F(DialogTest, ScreensCheckingTheBackKeyInTheirUpdateStillSeeTheDialogOpen) {
    openService();
    W::ShowSimpleDialog("Open", "m", {}, {}, W::NONE);
    bool sawVisible = false;
    // The pass looks at the dialog in the same frame as the key press. If the dialog closed before
    // Phase::Update, a screen doing this check would find nothing open and could take the same
    // press as its own.
    PassToken screen = engine.addPass(Phase::Update, [&](double) {
        if (scenes.keyDownThisFrame(scene::Key::Back)) sawVisible = PopupWindow::IsVisible();
    });
    ui.pressBack();
    EXPECT_TRUE(sawVisible);
    EXPECT_FALSE(PopupWindow::IsVisible());
}

TEST_F(DialogTest, ACallbackThatAsksForAnotherDialogGetsItAtOnce) {
    openService();
    // Declared outside the callback because it is captured by reference and read after the tap.
    DialogHandle next;
    W::ShowSimpleDialog("Purchase", "Done", [&] { next = W::ShowSimpleDialog("Thanks", "again", {}, {}, W::NONE); }, {}, W::NONE);
    ASSERT_TRUE(ui.tap(kPanel + "/Buttons/Bottom/Button1"));
    // The tap closes Purchase before running the callback, so the window is already free when the
    // new request arrives and it does not have to queue.
    EXPECT_TRUE(next.IsDone());
    EXPECT_EQ(ui.text(kPanel + "/Title"), "Thanks");
    EXPECT_TRUE(PopupWindow::IsVisible());
}

TEST_F(DialogTest, ADontCloseButtonKeepsItsDialogAndARequestFromItsCallbackWaits) {
    openService();
    int played = 0;
    DialogHandle later;
    W::ShowWelcome([&] {
        ++played;
        later = W::ShowSimpleDialog("Later", "after the welcome", {}, {}, W::NONE);
    }, W::DONT_CLOSE);
    // With DONT_CLOSE the callback runs while the welcome still holds the window, so the request
    // made inside it queues, unlike one from a button that closes its dialog first.
    ASSERT_TRUE(ui.tap(kPanel + "/Buttons/Bottom/Button1"));
    EXPECT_EQ(played, 1);
    EXPECT_TRUE(PopupWindow::IsVisible());
    EXPECT_TRUE(PopupWindow::LastTypeIs(PopupType::Welcome));
    ui.frames(5);
    EXPECT_FALSE(later.IsDone());
    PopupWindow::Close();
    ui.frame();
    EXPECT_TRUE(later.IsDone());
}

TEST_F(DialogTest, TripleDialogWiresTheTopButtonFirstAndHidesButtonsWithoutLabels) {
    openService();
    std::vector<int> ran;
    // Only the top button gets a label here. The two bottom ones get none and are hidden, although
    // both have callbacks.
    W::ShowTripleDialog("SPEED PLAY!", "offer", [&] { ran.push_back(1); }, [&] { ran.push_back(2); }, [&] { ran.push_back(3); },
                        "BEGIN SPEED PLAY", std::nullopt, std::nullopt, W::NONE);
    EXPECT_TRUE(ui.isActive(kPanel + "/Buttons/Top/Button"));
    EXPECT_EQ(ui.text(kPanel + "/Buttons/Top/Button"), "BEGIN SPEED PLAY");
    EXPECT_FALSE(ui.isActive(kPanel + "/Buttons/Bottom/Button1"));
    EXPECT_FALSE(ui.isActive(kPanel + "/Buttons/Bottom/Button2"));
    ASSERT_TRUE(ui.tap(kPanel + "/Buttons/Top/Button"));
    EXPECT_EQ(ran, std::vector<int>{1});

    // All three labels: every button shows and runs its own callback.
    for (const char* path : {"/Buttons/Bottom/Button1", "/Buttons/Bottom/Button2"}) {
        W::ShowTripleDialog("Not Enough Undos", "m", [&] { ran.push_back(1); }, [&] { ran.push_back(2); },
                            [&] { ran.push_back(3); }, std::nullopt, "Buy", "<sprite=8> Undo Now", W::NONE);
        // The tap aims at the button's place on screen, so the window must have finished scaling
        // in first.
        settle();
        // A missing label depends on the position: the top button falls back to its default text,
        // while the bottom ones are hidden without theirs.
        EXPECT_EQ(ui.text(kPanel + "/Buttons/Top/Button"), "Okay");
        EXPECT_EQ(ui.text(kPanel + "/Buttons/Bottom/Button1"), "Buy");
        ASSERT_TRUE(ui.tap(kPanel + path)) << ui.lastError();
    }
    // The 1 comes from the top button in the first part, the 2 and 3 from the two passes of the
    // loop. Each tap closes its dialog, which frees the window for the next pass.
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(DialogTest, AlphaZeroBuildsTheDialogTransparentUntilTheCallerRaisesIt) {
    openService();
    DialogHandle h = W::ShowWelcome({}, W::ALPHA_ZERO);
    ASSERT_TRUE(h.IsDone());
    EXPECT_FLOAT_EQ(persistent().alpha(), 0.f);
    // Enough frames for a fade or scale-in to show itself: neither may raise the alpha on the
    // caller's behalf.
    ui.frames(30);
    EXPECT_FLOAT_EQ(persistent().alpha(), 0.f);
    persistent().setAlpha(1);
    // Next has to wait because the welcome is still open; Close() frees the window and the
    // following frame builds Next, which must be opaque.
    W::ShowSimpleDialog("Next", "m", {}, {}, W::NONE);
    PopupWindow::Close();
    ui.frame();
    EXPECT_FLOAT_EQ(persistent().alpha(), 1.f);
}

TEST_F(DialogTest, LastTypeIsReportsTheLastDialogBuiltEvenAfterItClosed) {
    openService();
    EXPECT_FALSE(PopupWindow::Close());  // nothing open yet
    W::ShowNotification({}, W::NONE);
    EXPECT_TRUE(PopupWindow::LastTypeIs(PopupType::Notification));
    ASSERT_TRUE(PopupWindow::Close());
    EXPECT_FALSE(PopupWindow::Close());  // already closed
    // The type survives the close, so LastTypeIs cannot tell whether a dialog is open; IsVisible
    // is the check for that.
    EXPECT_TRUE(PopupWindow::LastTypeIs(PopupType::Notification));
    EXPECT_FALSE(PopupWindow::LastTypeIs(PopupType::Simple));
}

TEST_F(DialogTest, ShowWithoutThePanelIsAnInputBlockerThatIsNotAVisibleDialog) {
    openService();
    bool tapped = false;
    scene::Node& canvas = scenes.findScene("main_menu")->createRoot("Menu");
    canvas.addComponent<scene::Canvas>();
    scene::Node* play = canvas.addChild("Play");
    play->transform().sizeDelta = {300, 160};
    play->addComponent<scene::Image>();
    EventToken t = play->addComponent<scene::Button>().onClick.subscribe([&] { tapped = true; });
    PopupWindow::Show(false);
    PopupWindow::Hide(0);
    EXPECT_FALSE(PopupWindow::IsVisible());
    // The window without its panel still catches the tap meant for Play. The same tap succeeds
    // after Close(), which shows that the button was reachable all along.
    EXPECT_FALSE(ui.tap("Menu/Play"));
    PopupWindow::Close();
    EXPECT_TRUE(ui.tap("Menu/Play"));
    EXPECT_TRUE(tapped);
    // A delayed hide takes the panel away later.
    W::ShowSimpleDialog("Wait", "m", {}, {}, W::NONE);
    PopupWindow::Hide(0.5f);
    // With a delay of 0.5 the panel is still there at 0.3 and gone at 0.6.
    ui.advance(0.3);
    EXPECT_TRUE(PopupWindow::IsVisible());
    ui.advance(0.3);
    EXPECT_FALSE(PopupWindow::IsVisible());
}

TEST_F(DialogTest, CloseAllClosesEveryCopyAndTheWindow) {
    openService();
    W::ShowSimpleDialog("Base", "m", {}, {}, W::NONE);
    W::ShowSimpleDialog("One", "m", {}, {}, W::NEW_INSTANCE);
    W::ShowSimpleDialog("Two", "m", {}, {}, W::NEW_INSTANCE);
    PopupWindow::CloseAll();
    EXPECT_TRUE(PopupWindow::instances.empty());
    EXPECT_EQ(PopupWindow::globalDepth, 0);
    EXPECT_FALSE(PopupWindow::IsVisible());
    ui.frame();
    // The first copy's node carries its depth in its name, so finding no such node shows that the
    // copy is gone from the scene and not just from the list.
    EXPECT_FALSE(ui.findOptional("PopupCanvas (100)"));
}

}  // namespace
}  // namespace zorvex::dialog_test

namespace zorvex::dialog_test {
namespace {

using W = PopupWindowControl;

TEST_F(DialogTest, BuildFlagsShowTheBackgroundAndCloseButtonAndKeepOrClearTheContent) {
    openService();
    struct Case {
        int param;
        bool background, closeButton;
    };
    const Case cases[] = {{W::NONE, false, false},
                          {W::SOLID_BACKGROUND, true, false},
                          {W::SHOW_CLOSEBUTTON, false, true},
                          {W::SOLID_BACKGROUND | W::SHOW_CLOSEBUTTON, true, true}};
    // The flags are bits joined with |, so each is tried alone and then together, to show that
    // neither switches the other on or off.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        W::ShowSimpleDialog("Flags", "m", {}, {}, c.param);
        EXPECT_EQ(ui.isActive(kWindow + "/Background"), c.background);
        EXPECT_EQ(ui.isActive(kPanel + "/CloseButton"), c.closeButton);
        // Each pass has to free the window, or the next request would queue and the checks would
        // see the previous dialog.
        PopupWindow::Close();
    }
    // Without DONT_RESET a build clears what the last dialog showed; with it, it stays.
    W::ShowSignIn({}, {}, W::NONE);
    PopupWindow::Close();
    // A notification does not use the input fields itself, so if they show, they are left over
    // from the sign-in dialog before it.
    W::ShowTemplate(PopupType::Notification, W::DONT_RESET);
    EXPECT_TRUE(ui.isActive(kPanel + "/Content/Frame/InputFields"));
    PopupWindow::Close();
    W::ShowTemplate(PopupType::Notification, W::NONE);
    EXPECT_FALSE(ui.isActive(kPanel + "/Content/Frame/InputFields"));
    EXPECT_FALSE(ui.isActive(kPanel + "/CloseButton"));
}

TEST_F(DialogTest, TheUndoCounterCountsUpToNinetyNineInTwoDigits) {
    struct Case {
        float count;
        const char* shown;
    };
    // The value is cut, not rounded, so 7.9 shows as 07 and 42.5 as 42; above the limit it is
    // clamped, so 250 shows as 99.
    for (const Case& c : {Case{0, "00"}, Case{7.9f, "07"}, Case{42.5f, "42"}, Case{99, "99"}, Case{250, "99"}})
        EXPECT_EQ(PopupUndoAnimation::format(c.count), c.shown);
    openService();
    W::ShowUndoAlert("m", [] {}, {}, "Use Undo", std::nullopt, W::NONE);
    // Set back to zero after the dialog is built, so that the time measured below starts from a
    // known count.
    PopupUndoAnimation::count = 0;
    ui.advance(0.1);
    const int shown = std::stoi(ui.text(kPanel + "/Header/Undo/Count"));
    // About 15 after 0.1 seconds, with 2 either way for the frame steps. At that pace 99 is
    // reached after roughly 0.66 seconds, well within the further second below.
    EXPECT_GE(shown, 13);
    EXPECT_LE(shown, 17);
    ui.advance(1);
    EXPECT_EQ(ui.text(kPanel + "/Header/Undo/Count"), "99");
}

}  // namespace
}  // namespace zorvex::dialog_test
