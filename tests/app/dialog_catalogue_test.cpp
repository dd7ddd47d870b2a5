// The named dialogs: the undo lesson's pages, the star rating, the account forms, the
// challenge dialogs and the announcements, each driven like a player would.
#include <string>
#include <vector>

#include "tests/app/dialog_fixture.h"

namespace zorvex::dialog_test {
namespace {

using W = PopupWindowControl;
using namespace popup_colors;

// The tests compare this node's raw text, so the markup tags and line breaks in a message are part
// of the expected string.
const std::string kMessage = kPanel + "/Content/Frame/Message/Text";

TEST_F(DialogTest, TheUndoLessonTurnsAPageOnAnyTapAndTheLastTapClosesIt) {
    openService();
    int done = 0;
    // The callback belongs to the lesson as a whole: `done` is still 0 after two page turns and
    // becomes 1 only with the tap that closes the last page.
    W::ShowUndoTutorial([&] { ++done; }, true, W::NONE);
    EXPECT_TRUE(PopupWindow::LastTypeIs(PopupType::UndoTutorial1));
    EXPECT_FALSE(ui.isActive(kPanel + "/Buttons/Bottom/Button1"));  // hidden: the whole screen is the button
    EXPECT_EQ(persistent().button1->text(), "Learn How");
    EXPECT_EQ(persistent().popupContent->image->sprite, "image_undo_tutorial1");

    // The three taps land on three different spots, so a lesson that listened only to its window
    // or to one button would fail here.
    ui.tapAt({100, 100});  // far outside the window
    EXPECT_TRUE(PopupWindow::LastTypeIs(PopupType::UndoTutorial2));
    EXPECT_EQ(persistent().popupContent->image->sprite, "image_undo_tutorial2");
    EXPECT_EQ(ui.text(kMessage), "<b>They increase your odds of\nwinning by a LOT!</b>");
    EXPECT_FALSE(ui.isActive(kPanel + "/Buttons/Bottom/Button1"));
    ui.tapAt({540, 960});
    EXPECT_TRUE(PopupWindow::LastTypeIs(PopupType::UndoTutorial3));
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(PopupWindow::IsVisible());
    ui.tapAt({900, 1700});
    EXPECT_FALSE(PopupWindow::IsVisible());
    EXPECT_EQ(done, 1);
    // Read before the extra tap below, so the count covers exactly the three taps that the lesson
    // took.
    EXPECT_EQ(clicks(), 3);
    ui.tapAt({540, 960});  // nothing is showing any more
    EXPECT_EQ(done, 1);
}

TEST_F(DialogTest, DuringTheFirstGameTheUndoLessonIsOnlyItsLastPage) {
    openService();
    // Set before the dialog is shown, because the starting page is already checked right after the
    // call. Together with the false argument it makes the lesson begin at its third page, so a
    // single tap both closes it and runs the callback.
    TutorialFlag::SetStub(true);
    int done = 0;
    W::ShowUndoTutorial([&] { ++done; }, false, W::NONE);
    EXPECT_TRUE(PopupWindow::LastTypeIs(PopupType::UndoTutorial3));
    EXPECT_EQ(persistent().popupContent->frame->sprite, "frame_blue");
    ui.tapAt({540, 300});
    EXPECT_FALSE(PopupWindow::IsVisible());
    EXPECT_EQ(done, 1);
}

TEST_F(DialogTest, ATapOnADialogStackedAboveTheUndoLessonIsNotALessonTap) {
    openService();
    int done = 0, okay = 0;
    W::ShowUndoTutorial([&] { ++done; }, true, W::NONE);
    // NEW_INSTANCE stacks a second window above the lesson instead of reusing the persistent one.
    // The returned handle is then the way to reach its button, as the persistent window still
    // holds the lesson.
    DialogHandle error = W::ShowSimpleDialog("Error", "Unknown Error", [&] { ++okay; }, {}, W::NEW_INSTANCE);
    settle();
    ASSERT_TRUE(ui.tap(button1(*error.window()))) << ui.lastError();
    EXPECT_EQ(okay, 1);
    // Once the error dialog is gone, the last type is that of the lesson below again. Had the tap
    // also reached the lesson, this would be UndoTutorial2.
    EXPECT_TRUE(PopupWindow::LastTypeIs(PopupType::UndoTutorial1));  // the page did not turn
    // The lesson stacked above an ordinary dialog takes the taps itself, down to its last page.
    TutorialFlag::SetStub(true);
    // Both lessons add to the same counter. This one starts on its last page, so one tap finishes
    // it and `done` goes to 1, while the lower lesson has not moved from its first page.
    W::ShowUndoTutorial([&] { ++done; }, false, W::NEW_INSTANCE);
    ui.tapAt({540, 300});
    EXPECT_EQ(done, 1);
    // The stacked window has left the list, while the persistent window goes on showing the first
    // lesson without being counted in it.
    EXPECT_TRUE(PopupWindow::instances.empty());
    EXPECT_TRUE(PopupWindow::LastTypeIs(PopupType::UndoTutorial1));
    // With the upper lesson gone, the same spot now turns the lower one from page 1 to page 2. Its
    // callback has not run, so `done` stays at 1.
    ui.tapAt({540, 300});
    EXPECT_TRUE(PopupWindow::LastTypeIs(PopupType::UndoTutorial2));
    EXPECT_EQ(done, 1);
}

TEST_F(DialogTest, UndoAlertsShowTheButtonsTheyAreGivenAndNoTapToContinue) {
    openService();
    int used = 0;
    // An empty second action with no label leaves the second button hidden.
    W::ShowUndoAlert("<b>You can reverse that!</b>", [&] { ++used; }, {}, "Use Undo", std::nullopt, W::NONE);
    EXPECT_FALSE(ui.isActive(kPanel + "/Content/Frame/TapToContinue"));
    EXPECT_FALSE(ui.isActive(kPanel + "/Buttons/Bottom/Button2"));
    EXPECT_EQ(ui.text(kPanel + "/Buttons/Bottom/Button1"), "Use Undo");
    ui.tapAt({100, 100});  // a tap beside the buttons does nothing
    EXPECT_TRUE(PopupWindow::IsVisible());
    ASSERT_TRUE(ui.tap(kPanel + "/Buttons/Bottom/Button1"));
    EXPECT_EQ(used, 1);

    std::vector<int> ran;
    // Actions and labels pair up in order: the first goes to the top button, the second to Button1
    // and the third to Button2. Tapping Button2 must therefore record 3 and nothing else.
    W::ShowUndoAlert("<b>You can reverse that!</b>", [&] { ran.push_back(1); }, [&] { ran.push_back(2); }, [&] { ran.push_back(3); },
                     "Undo Now (2 Undo Coins)", "<sprite=8> Undo Now", "End Round", W::NONE);
    EXPECT_TRUE(PopupWindow::LastTypeIs(PopupType::UndoAlert2));
    EXPECT_EQ(ui.text(kPanel + "/Buttons/Top/Button"), "Undo Now (2 Undo Coins)");
    EXPECT_EQ(persistent().button2->color(), BUTTONCOLOR_CYAN);
    settle();
    ASSERT_TRUE(ui.tap(kPanel + "/Buttons/Bottom/Button2"));
    EXPECT_EQ(ran, std::vector<int>{3});
    // The middle action is empty although its label "b" is given. Button1 is hidden all the same,
    // so the action decides whether a button shows, not the label.
    W::ShowUndoAlert("m", [] {}, {}, [] {}, "a", "b", "c", W::NONE);
    EXPECT_FALSE(ui.isActive(kPanel + "/Buttons/Bottom/Button1"));
    EXPECT_TRUE(ui.isActive(kPanel + "/Buttons/Bottom/Button2"));
}

TEST_F(DialogTest, StarsPickedFromTheLowerPartOfThePictureAreWhatRateUsReports) {
    struct Case {
        scene::Vec2 at;
        int stars;
    };
    // Positions are fractions of the picture with y growing upwards. The x values fit five equal
    // bands: 0.35 * 5 = 1.75 falls in the second band, and 0.6, on a border, counts for the higher
    // star. A y of 0.4 still counts and 0.45 does not; outside the lower part the result is 0,
    // whatever x is.
    const Case cases[] = {{{0.95f, 0.2f}, 5}, {{0.6f, 0.1f}, 4}, {{0.5f, 0.4f}, 3}, {{0.35f, 0.3f}, 2},
                          {{0.1f, 0.2f}, 1},  {{0.95f, 0.45f}, 0}, {{0.5f, 0.9f}, 0}};
    for (const Case& c : cases) EXPECT_EQ(W::StarsAt(c.at), c.stars) << c.at.x << ", " << c.at.y;

    openService();
    std::vector<int> reported;
    W::ShowRateUs([&](int stars) { reported.push_back(stars); }, W::NONE);
    settle();
    // Measured only after the dialog has settled, since the taps below are worked out from this
    // rectangle.
    const scene::Rect stars = persistent().popupContent->image->node().worldRect();
    auto at = [&](float fx, float fy) { return scene::Vec2{stars.x + fx * stars.width, stars.y + fy * stars.height}; };
    EXPECT_FLOAT_EQ(persistent().popupContent->imageOverlay->fillAmount, 0.f);

    ui.tapAt(at(0.97f, 0.8f));  // the upper part changes nothing
    // The pick is kept in a static member, so it can be read here before the button reports it.
    EXPECT_EQ(PopupWindowControl::stars, 0);
    EXPECT_EQ(ui.text(kPanel + "/Buttons/Bottom/Button1"), "Not Now");
    ui.tapAt(at(0.97f, 0.2f));
    EXPECT_TRUE(PopupWindow::IsVisible());  // picking a star keeps the dialog open
    EXPECT_EQ(PopupWindowControl::stars, 5);
    EXPECT_FLOAT_EQ(persistent().popupContent->imageOverlay->fillAmount, 1.f);
    EXPECT_EQ(ui.text(kPanel + "/Buttons/Bottom/Button1"), "Rate Us!");
    EXPECT_EQ(persistent().button1->color(), BUTTONCOLOR_GREEN);
    ui.tapAt(at(0.35f, 0.2f));
    // A later pick replaces the earlier one: x = 0.35 means two stars, and the table of fill
    // amounts is indexed by the star count.
    EXPECT_FLOAT_EQ(persistent().popupContent->imageOverlay->fillAmount, PopupWindow::RATE[2]);
    ASSERT_TRUE(ui.tap(kPanel + "/Buttons/Bottom/Button1"));
    EXPECT_EQ(reported, std::vector<int>{2});

    // Opening the dialog again has to forget the earlier pick. If the 2 were kept, the second
    // report would be 2 instead of 0.
    W::ShowRateUs([&](int stars) { reported.push_back(stars); }, W::NONE);
    ASSERT_TRUE(ui.tap(kPanel + "/Buttons/Bottom/Button1"));  // "Not Now" without a star
    EXPECT_EQ(reported, (std::vector<int>{2, 0}));
}

TEST_F(DialogTest, SignInStaysOpenAfterLoginSoARefusalCanBeRetried) {
    openService();
    int logins = 0, closed = 0;
    // NONE is passed, yet the window survives the login button and offers a close button, so both
    // come with the sign-in form and not from the flags.
    W::ShowSignIn([&] { ++logins; }, [&] { ++closed; }, W::NONE);
    const std::string password = kPanel + "/Content/Frame/InputFields/[InputField2]";
    ASSERT_TRUE(ui.type(password, "secret"));
    // Only the display is masked, one asterisk for each of the six characters; the text itself is
    // still "secret" when read further down.
    EXPECT_EQ(scenes.require(password).getComponent<scene::InputField>()->displayText(), "******");
    EXPECT_FALSE(ui.isActive(kPanel + "/Content/Frame/InputFields/[InputField3]"));
    ASSERT_TRUE(ui.tap(kPanel + "/Buttons/Bottom/Button1"));
    // The second tap shows that the login action is not used up by the first, which a retry after
    // a refusal depends on.
    ASSERT_TRUE(ui.tap(kPanel + "/Buttons/Bottom/Button1"));
    EXPECT_EQ(logins, 2);
    EXPECT_TRUE(PopupWindow::IsVisible());
    EXPECT_EQ(ui.text(password), "secret");  // what was typed stays for the retry
    ASSERT_TRUE(ui.tap(kPanel + "/CloseButton")) << ui.lastError();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(PopupWindow::IsVisible());
}

TEST_F(DialogTest, SignUpKeepsItsFormOpenAndLoginLeavesIt) {
    openService();
    int signUps = 0, logins = 0;
    W::ShowSignUp([&] { ++signUps; }, [&] { ++logins; }, {}, W::NONE);
    using CT = scene::InputField::ContentType;
    // The expected kinds in field order, counted from 0. The last two are both passwords.
    const CT expected[] = {CT::Alphanumeric, CT::EmailAddress, CT::Password, CT::Password};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(persistent().popupContent->GetInputField(i)->contentType(), expected[i]);
    EXPECT_EQ(ui.text(kPanel + "/Label"), "Already have an account?");
    // Here the form's own action sits on the button inside the content, and the bottom button
    // leads to login. Only the bottom one closes the window.
    ASSERT_TRUE(ui.tap(kPanel + "/Content/Frame/Buttons/[Button1]")) << ui.lastError();
    EXPECT_EQ(signUps, 1);
    EXPECT_TRUE(PopupWindow::IsVisible());
    ASSERT_TRUE(ui.tap(kPanel + "/Buttons/Bottom/Button1"));
    EXPECT_EQ(logins, 1);
    EXPECT_FALSE(PopupWindow::IsVisible());
}

TEST_F(DialogTest, ChallengeAlertKeepsItsLabelsWhenGivenNoneAndShowsTheWager) {
    openService();
    int accepted = 0, declined = 0;
    // The empty string stands for no portrait, and the two missing labels leave the buttons at
    // "Accept" and "Decline".
    W::ShowChallengeAlert("", "Lucky Lou", "This challenge awaits you", 3, [&] { ++accepted; }, [&] { ++declined; }, std::nullopt,
                          std::nullopt, W::NONE);
    EXPECT_EQ(ui.text(kPanel + "/Title"), "NEW CHALLENGE");
    EXPECT_EQ(ui.text(kPanel + "/Content/Frame/Title"), "Lucky Lou");
    EXPECT_EQ(ui.text(kMessage), "This challenge awaits you");
    EXPECT_EQ(ui.text(kPanel + "/Undos/Text"), "3");
    EXPECT_TRUE(ui.isActive(kPanel + "/Header/Portrait"));
    EXPECT_EQ(ui.text(kPanel + "/Buttons/Bottom/Button1"), "Accept");
    EXPECT_EQ(ui.text(kPanel + "/Buttons/Bottom/Button2"), "Decline");
    settle();
    ASSERT_TRUE(ui.tap(kPanel + "/Buttons/Bottom/Button2"));
    EXPECT_EQ(declined, 1);
    EXPECT_EQ(accepted, 0);
    EXPECT_FALSE(PopupWindow::IsVisible());

    // The portrait is the challenger's, and a challenger without one does not inherit it.
    const std::string portrait = kPanel + "/Header/Portrait/Image";
    W::ShowChallengeAlert("portrait-lou", "Lucky Lou", "This challenge awaits you", 3, {}, {}, std::nullopt, std::nullopt, W::NONE);
    EXPECT_EQ(ui.find(portrait).getComponent<scene::Image>()->sprite, "portrait-lou");
    PopupWindow::Close();
    // The persistent window is shown again, so its image still holds the previous challenger's
    // sprite unless the empty name replaces it with the placeholder.
    W::ShowChallengeAlert("", "Newcomer", "This challenge awaits you", 1, {}, {}, std::nullopt, std::nullopt, W::NONE);
    EXPECT_EQ(ui.find(portrait).getComponent<scene::Image>()->sprite, "no-winner-avatar");
}

TEST_F(DialogTest, AnnouncementsShowTheCallersTextAndStayOnlyWhenAsked) {
    openService();
    int claimed = 0;
    W::ShowTodayWinner("<b>You won $25.00!</b>", [&] { ++claimed; }, W::DONT_CLOSE);
    EXPECT_EQ(ui.text(kMessage), "<b>You won $25.00!</b>");
    EXPECT_EQ(persistent().popupContent->messageLabel.color(), scene::Color::white());
    ASSERT_TRUE(ui.tap(kPanel + "/Buttons/Bottom/Button1"));
    EXPECT_EQ(claimed, 1);
    EXPECT_TRUE(PopupWindow::IsVisible());
    // With DONT_CLOSE the button only runs its action, so the window has to be closed by hand
    // before the next announcement.
    PopupWindow::Close();
    W::ShowTodayHighscore([&] { ++claimed; }, W::NONE);
    ASSERT_TRUE(ui.tap(kPanel + "/Buttons/Bottom/Button1"));
    EXPECT_EQ(claimed, 2);
    EXPECT_FALSE(PopupWindow::IsVisible());
}

TEST_F(DialogTest, HelpButtonsEachRunTheirOwnActionAndClose) {
    openService();
    std::vector<int> ran;
    // Each tap closes the dialog, so it is opened afresh for every button. The list keeps growing
    // over the rounds, and a button running another's action would show up as a wrong entry at its
    // place.
    for (int i = 0; i < 6; ++i) {
        W::ShowHelp([&] { ran.push_back(1); }, [&] { ran.push_back(2); }, [&] { ran.push_back(3); }, [&] { ran.push_back(4); },
                    [&] { ran.push_back(5); }, [&] { ran.push_back(0); }, W::NONE);
        // Node names count from 1, so i = 0 taps [Button1] and i = 4 taps [Button5]; the sixth
        // round takes the bottom button, whose action records 0.
        const std::string path = i < 5 ? kPanel + "/Content/Frame/Buttons/[Button" + std::to_string(i + 1) + "]"
                                       : kPanel + "/Buttons/Bottom/Button1";
        settle();
        ASSERT_TRUE(ui.tap(path)) << ui.lastError();
        EXPECT_FALSE(PopupWindow::IsVisible());
    }
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4, 5, 0}));
}

TEST_F(DialogTest, TheChallengeListSnapsToTheNearestBlockWhenADragEnds) {
    openService();
    W::ShowChallengeList(5, {}, W::NONE);
    PopupContent& c = *persistent().popupContent;
    const int steps = c.challengeSteps();
    // With a single step there would be no block between the two ends to snap to.
    ASSERT_GT(steps, 1);
    const std::string strip = kPanel + "/Content/Frame/ChallengeObject/Scroll/Viewport";
    ASSERT_TRUE(ui.drag(strip, {-420, 0}, 6)) << ui.lastError();
    // Read straight after the release, before the list has had time to ease to its block.
    const float released = c.challengeScrollRect->horizontalNormalizedPosition();
    // Adding 0.5 before cutting off the fraction rounds to the nearest block. With 4 steps and a
    // release at 0.3, 1.2 + 0.5 = 1.7 gives block 1, which rests at 1 / 4 = 0.25.
    EXPECT_EQ(c.selected(), static_cast<int>(static_cast<float>(steps) * released + 0.5f));
    EXPECT_GT(c.selected(), 0);
    ui.advance(4);
    EXPECT_NEAR(c.challengeScrollRect->horizontalNormalizedPosition(), static_cast<float>(c.selected()) / static_cast<float>(steps),
                0.02f);
}

TEST_F(DialogTest, TheTutorialBubbleEasesToItsPlaceAndItsCloseButtonKeepsIt) {
    openService();
    int next = 0, closed = 0;
    // The first argument is the height the panel eases to. DONT_CLOSE covers the close button too,
    // which is why both buttons can be tapped in turn below.
    W::ShowTutorial(-400, "Tap a slot", 300, false, [&] { ++next; }, [&] { ++closed; }, false, W::SHOW_CLOSEBUTTON | W::DONT_CLOSE);
    PopupWindow& w = persistent();
    EXPECT_EQ(w.panelSize().y, 900.f);
    EXPECT_FALSE(ui.isActive(kPanel + "/Content/Frame/Title"));
    // Taken before any time passes, so the next check proves that the bubble moves towards its
    // place and does not start there.
    const float start = w.panelY();
    ui.advance(0.1);
    EXPECT_LT(w.panelY(), start);
    ui.advance(3);
    EXPECT_NEAR(w.panelY(), -400.f, 1.f);
    ASSERT_TRUE(ui.tap(kPanel + "/CloseButton"));
    ASSERT_TRUE(ui.tap(kPanel + "/Buttons/Bottom/Button1"));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(next, 1);
    EXPECT_TRUE(PopupWindow::IsVisible());

    // The next bubble sets off from where the window is, even when the last one had not yet
    // reached its place.
    PopupWindow::Close();
    W::ShowTutorial(300, "Tap again", 300, false, {}, {}, false, W::NONE);
    ui.advance(0.1);
    const float halfway = w.panelY();
    // The bubble travels from -400 to 300. The margins of 10 make sure it is caught on the way,
    // since at either end the last check could not tell a kept position from a start or target
    // position.
    ASSERT_GT(halfway, -390.f);
    ASSERT_LT(halfway, 290.f);
    PopupWindow::Close();
    W::ShowTutorial(-200, "And again", 300, false, {}, {}, false, W::NONE);
    // No time has passed since the new bubble was shown, so this is its starting point: it must
    // equal the interrupted position, not the earlier target of 300.
    EXPECT_FLOAT_EQ(w.panelY(), halfway);
}

}  // namespace
}  // namespace zorvex::dialog_test
