// Phone sign-in through the keypad as a player taps it: the number's formatting and its next
// button, the code boxes and the submit button, the lock while a code is checked, back, skip
// and close, and the modal manager's queue.
#include "app/onboard/code_notification.h"
#include "app/onboard/modal.h"
#include "tests/app/onboard_fixture.h"

namespace zorvex::dialog_test {
namespace {

TEST(PhoneNumberFormat, BracketsTheAreaCodeAndDashesFromTheSeventhDigit) {
    // Up to three digits the bracket is already closed and followed by a space, so "5" gives " (5)
    // ". Six digits still have no dash; the seventh brings it, so "5551234" gives " (555) 123-4".
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"5", " (5) "},
        {"555", " (555) "},
        {"55512", " (555) 12"},
        {"555123", " (555) 123"},
        {"5551234", " (555) 123-4"},
        {"5551234567", " (555) 123-4567"},
    };
    for (const auto& [digits, shown] : cases) EXPECT_EQ(PhoneLoginModal::FormatNumber(digits), shown) << digits;
}

TEST_F(OnboardTest, NumberEntryKeepsTenDigitsAndEnablesNextOnlyAtTen) {
    PhoneLoginModal& m = openPhone();
    EXPECT_TRUE(m.view1Active);
    EXPECT_EQ(m.displayedNumber(), "");
    EXPECT_FALSE(ui.isInteractable(kPhone + "/View1/NextButton"));
    keys("55512");
    EXPECT_EQ(ui.text(kPhone + "/View1/Number/Text"), " (555) 12");
    keys("3456");
    EXPECT_FALSE(m.nextEnabled()) << "nine digits";
    key('7');
    EXPECT_EQ(m.phoneNumber, "5551234567");
    EXPECT_TRUE(ui.isInteractable(kPhone + "/View1/NextButton"));
    key('9');
    EXPECT_EQ(m.phoneNumber, "5551234567") << "an 11th digit is ignored";
    EXPECT_EQ(m.displayedNumber(), " (555) 123-4567");
    del();
    EXPECT_EQ(m.displayedNumber(), " (555) 123-456");
    EXPECT_FALSE(m.nextEnabled());
    // Nine digits are left here, so the last three of these deletes meet an empty number and must
    // leave it empty.
    for (int i = 0; i < 12; ++i) del();  // more deletes than digits
    EXPECT_EQ(m.phoneNumber, "");
    // Ten digits that counted, one ignored eleventh digit and 1 + 12 deletes make 24 clicks. Keys
    // that change nothing click too.
    EXPECT_EQ(clicks(), 10 + 1 + 13) << "every key clicks";
}

TEST_F(OnboardTest, AKnownNumberIsPutInOnlyWhenItIsAWholeNumber) {
    PhoneLoginModal& m = openPhone();
    // One digit short, one too many, a letter in the tenth place, and nothing at all. A refused
    // number leaves the field as it was, here empty.
    for (const char* bad : {"555123456", "55512345678", "555123456x", ""}) {
        EXPECT_FALSE(m.PrefillNumber(bad)) << bad;
        EXPECT_EQ(m.phoneNumber, "") << bad;
    }
    EXPECT_TRUE(m.PrefillNumber("5551234567"));
    EXPECT_EQ(m.displayedNumber(), " (555) 123-4567");
    EXPECT_TRUE(m.nextEnabled());
    del();
    EXPECT_EQ(m.phoneNumber, "555123456") << "the player may still change it";
}

TEST_F(OnboardTest, CodeEntryFillsTheBoxesAndSubmitsSixDigits) {
    std::shared_ptr<ModalInfo> info;
    PhoneLoginModal& m = openPhone(&info);
    std::string sentPhone;
    std::vector<std::string> submitted;
    int username = 0, social = 0;
    // The four callbacks belong to the next button, the submit button, the user name link and the
    // social button, in that order. Each gets the modal's node and reads the number or code from
    // it at the time of the tap. They are set after the modal is on screen and still take effect.
    info->SetButtonCallback([&](scene::Node& n) { sentPhone = n.getComponent<PhoneLoginModal>()->phoneNumber; })
        .SetButton2Callback([&](scene::Node& n) { submitted.push_back(n.getComponent<PhoneLoginModal>()->code); })
        .SetButton3Callback([&](scene::Node&) { ++username; })
        .SetButton4Callback([&](scene::Node&) { ++social; });
    ASSERT_TRUE(tapPhone("View1/OldSignIn"));
    ASSERT_TRUE(tapPhone("View1/SocialButton"));
    EXPECT_EQ(username, 1);
    EXPECT_EQ(social, 1);
    toCodeView();
    EXPECT_EQ(sentPhone, "5551234567");
    EXPECT_FALSE(m.view1Active);
    // toCodeView() has already advanced a second for the slide; the margin of 5 units allows for
    // an easing that has not quite settled.
    EXPECT_NEAR(ui.find(kPhone + "/View2").transform().anchoredPosition.x, 0, 5) << "view 2 slid in";
    EXPECT_LT(ui.find(kPhone + "/View1").transform().anchoredPosition.x, -1000) << "view 1 slid out";
    EXPECT_TRUE(ui.isActive(kPhone + "/BackButton"));

    keys("1234567");
    EXPECT_EQ(m.code, "123456") << "a 7th digit is ignored";
    // A filled box hides its dot and shows its digit: box 0 shows "1" and box 5 shows "6".
    for (int i = 0; i < PhoneLoginModal::MAX_DIGITS; ++i) {
        EXPECT_FALSE(m.dotImgs[static_cast<std::size_t>(i)]->activeSelf()) << i;
        EXPECT_EQ(m.digitTxts[static_cast<std::size_t>(i)]->text(), std::string(1, static_cast<char>('1' + i)));
    }
    EXPECT_TRUE(m.submitEnabled());
    del();
    EXPECT_FALSE(m.submitEnabled()) << "deleting from a whole code disables submit";
    EXPECT_TRUE(m.dotImgs[5]->activeSelf());
    EXPECT_EQ(m.digitTxts[5]->text(), "");
    // The tap is made either way. Whether it reports a hit on the disabled button does not matter
    // here, as long as the submit callback has not run.
    EXPECT_FALSE(ui.tap(kPhone + "/View2/SubmitButton") && !submitted.empty());
    EXPECT_TRUE(submitted.empty()) << "five digits are not submitted";
    key('6');
    ASSERT_TRUE(tapPhone("View2/SubmitButton")) << ui.lastError();
    EXPECT_EQ(submitted, std::vector<std::string>{"123456"});
}

TEST_F(OnboardTest, WhileACodeIsCheckedKeysAndBackAreIgnoredAndTheBoxesPulse) {
    std::shared_ptr<ModalInfo> info;
    PhoneLoginModal& m = openPhone(&info);
    // The callback itself sets the lock and disables submit, which puts the modal in the state of
    // waiting for an answer. The test plays the answer further down.
    info->SetButton2Callback([](scene::Node& n) {
        auto* modal = n.getComponent<PhoneLoginModal>();
        modal->locked = true;
        modal->DisableSubmitButton();
    });
    toCodeView();
    keys("654321");
    ASSERT_TRUE(tapPhone("View2/SubmitButton"));
    ASSERT_TRUE(m.locked);
    keys("9");
    del();
    // The tap lands on the button, so the lock does not make it untappable; that it was ignored
    // shows in the unchanged code and view.
    ASSERT_TRUE(tapPhone("BackButton"));
    EXPECT_EQ(m.code, "654321");
    EXPECT_FALSE(m.view1Active) << "back is ignored while locked";
    // The extremes start at the wrong ends, so the first frame replaces them. A steady alpha would
    // fail one of the two checks below: the boxes must both fade under 0.35 and come back above
    // 0.9 within 60 frames.
    float lo = 1, hi = 0;
    for (int i = 0; i < 60; ++i) {
        ui.frame();
        lo = std::min(lo, m.digitsCanvas->alpha);
        hi = std::max(hi, m.digitsCanvas->alpha);
    }
    EXPECT_LT(lo, 0.35f);
    EXPECT_GT(hi, 0.9f);
    // The answer: refused.
    m.locked = false;
    m.EnableSubmitButton();
    m.errorMessage->node().setActive(true);
    // No frame has run since the unlock, so full alpha must be restored by the calls above and not
    // by a later update, or the boxes could stay faded.
    EXPECT_FLOAT_EQ(m.digitsCanvas->alpha, 1.f);
    EXPECT_TRUE(ui.isActive(kPhone + "/View2/ErrorMessage"));
    del();
    EXPECT_FALSE(ui.isActive(kPhone + "/View2/ErrorMessage")) << "deleting a digit hides the error";
}

TEST_F(OnboardTest, BackReturnsToTheNumberThenClosesAndSkipCloses) {
    std::shared_ptr<ModalInfo> info;
    PhoneLoginModal& m = openPhone(&info);
    int closed = 0;
    info->SetCloseCallback([&](scene::Node&) { ++closed; });
    toCodeView("5559876543");
    keys("12");
    // The first back leaves the code view for the number view, and the request stays open. Only a
    // back from the number view closes the modal and runs the close callback.
    ASSERT_TRUE(tapPhone("BackButton"));
    EXPECT_TRUE(m.view1Active);
    EXPECT_EQ(m.displayedNumber(), " (555) 987-6543") << "the number is kept";
    // Lets the views slide back before the next tap.
    ui.advance(1.0);
    EXPECT_TRUE(ui.isActive(kPhone + "/View1/OldSignIn"));
    ASSERT_TRUE(tapPhone("BackButton"));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(ui.isActive(kPhone));
    EXPECT_FALSE(ModalManager::instance->CurrentModal());
    EXPECT_FALSE(ui.isActive(kManager + "/Background"));

    // Shown again: an empty number view. The skip button shows once it is asked for twice.
    PhoneLoginModal& again = openPhone(&info);
    info->SetCloseCallback([&](scene::Node&) { ++closed; });
    EXPECT_TRUE(again.view1Active);
    EXPECT_EQ(again.phoneNumber, "");
    EXPECT_EQ(again.displayedNumber(), "");
    EXPECT_FALSE(ui.isActive(kPhone + "/View1/SkipButton"));
    again.ShowSkipButton();
    EXPECT_FALSE(ui.isActive(kPhone + "/View1/SkipButton"));
    again.ShowSkipButton();
    ASSERT_TRUE(tapPhone("View1/SkipButton")) << ui.lastError();
    EXPECT_EQ(closed, 2);
    EXPECT_FALSE(ui.isActive(kPhone));
}

TEST_F(OnboardTest, TheAddAPhoneFormHidesBackAndTheUserNameLink) {
    ModalManager::instance->CloseAll();
    int usernameTaps = 0;
    ModalManager::instance->Open("PhoneLogin")
        ->Init([](scene::Node& n) {
            auto* m = n.getComponent<PhoneLoginModal>();
            m->title->setText("Make your account more secure\n\nAdd a phone number to your account");
            m->HideBackButtonAndOldSignin();
        })
        .SetButton3Callback([&](scene::Node&) { ++usernameTaps; });
    ui.frames(2);
    EXPECT_EQ(ui.text(kPhone + "/View1/Title"), "Make your account more secure\n\nAdd a phone number to your account");
    EXPECT_FALSE(ui.isActive(kPhone + "/BackButton"));
    EXPECT_FALSE(ui.isActive(kPhone + "/View1/OldSignIn"));
    toCodeView();
    // The tap succeeds, so the code view shows the back button even though the form hid it on the
    // number view.
    ASSERT_TRUE(tapPhone("BackButton"));
    EXPECT_TRUE(phone().view1Active);
    ui.frame();
    EXPECT_FALSE(ui.isActive(kPhone + "/BackButton")) << "back hides again on the number view";
    EXPECT_FALSE(ui.isActive(kPhone + "/View1/OldSignIn"));
    EXPECT_EQ(usernameTaps, 0);
}

TEST_F(OnboardTest, TheQueueShowsOneModalAtATimeInOrder) {
    ModalManager& mm = *ModalManager::instance;
    mm.CloseAll();
    auto first = mm.Open("PhoneLogin");
    int ranOnSecond = 0;
    auto second = mm.Open("Modal");
    ASSERT_NE(second, nullptr);
    // The request is still waiting, so the action is held until it comes on screen.
    second->Invoke([&] { ++ranOnSecond; });
    ui.frames(2);
    EXPECT_EQ(mm.CurrentModal(), "PhoneLogin");
    // The queue includes the modal on screen at index 0, so two entries mean one shown and one
    // waiting.
    EXPECT_EQ(mm.queue().size(), 2u);
    EXPECT_FALSE(ui.isActive(kManager + "/Modal")) << "the second waits";
    EXPECT_EQ(ranOnSecond, 0);
    auto third = mm.Open("Modal");
    // A new request goes in right behind the current one, ahead of those already waiting: the
    // order is now first, third, second.
    EXPECT_EQ(mm.queue()[1], third) << "a newer request comes next";

    // Brings up the third request, not the second. Both are named "Modal", so the name alone
    // cannot tell them apart; the second's action runs only after the next Close().
    mm.Close();
    EXPECT_EQ(mm.CurrentModal(), "Modal");
    EXPECT_FALSE(ui.isActive(kPhone));
    EXPECT_TRUE(ui.isActive(kManager + "/Modal"));
    EXPECT_TRUE(ui.isActive(kManager + "/Background"));
    mm.Close();
    EXPECT_EQ(ranOnSecond, 1) << "its waiting actions ran once it was on screen";
    second->Invoke([&] { ++ranOnSecond; });
    EXPECT_EQ(ranOnSecond, 2) << "on screen: at once";

    // The second request is still on screen, so both of these wait behind it. CloseAll() must drop
    // the waiting ones as well as hide the current one, or the next would come up.
    mm.Open("PhoneLogin");
    mm.Open("Modal");
    mm.CloseAll();
    EXPECT_FALSE(mm.CurrentModal());
    EXPECT_FALSE(ui.isActive(kPhone));
    EXPECT_FALSE(ui.isActive(kManager + "/Modal"));
    EXPECT_FALSE(ui.isActive(kManager + "/Background"));
    // With nothing on screen, a name that cannot be made gives null at once and leaves no current
    // modal; one with a path in it is refused the same way.
    EXPECT_EQ(mm.Open("../Secrets"), nullptr);
    EXPECT_EQ(mm.Open("NoSuchModal"), nullptr);
    EXPECT_FALSE(mm.CurrentModal());
}

TEST_F(OnboardTest, AQueuedModalIsMadeWhenItsTurnComesAndAnUnknownOneIsDropped) {
    // Never left with the background up and nothing on it.
    ModalManager& mm = *ModalManager::instance;
    mm.CloseAll();
    mm.Open("Modal");
    auto phoneRequest = mm.Open("PhoneLogin");  // not made yet
    // While another modal is on screen the unknown name is accepted into the queue, which now
    // reads Modal, Gone, PhoneLogin. It is found out when its turn comes.
    mm.Open("Gone");                            // comes before it
    bool invoked = false;
    phoneRequest->Invoke([&] { invoked = true; });
    // One Close() has to pass over "Gone" and go on to the phone sign-in, making it and running
    // its held action, all before the next frame.
    mm.Close();
    EXPECT_EQ(mm.CurrentModal(), "PhoneLogin");
    EXPECT_TRUE(invoked);
    ui.frames(2);
    EXPECT_TRUE(ui.isActive(kPhone));
    // The modal holds the very request that Open returned, so callbacks set on that request are
    // the ones its buttons run.
    EXPECT_EQ(phone().info, phoneRequest);
    mm.Open("Gone");
    // Now the unknown modal is the last one waiting, so dropping it must end with an empty queue
    // and the background down.
    mm.Close();
    EXPECT_FALSE(mm.CurrentModal());
    EXPECT_FALSE(ui.isActive(kManager + "/Background"));
}

TEST_F(OnboardTest, ThePlainModalRunsItsButtonOnceAndHides) {
    int left = 0;
    ASSERT_TRUE(Modal::Show("Are you sure?", [&] { ++left; }));
    ui.frame();
    EXPECT_EQ(ui.text(kManager + "/Modal/Panel/Message"), "Are you sure?");
    ASSERT_TRUE(ui.tap(kManager + "/Modal/Panel/LeftButton")) << ui.lastError();
    EXPECT_EQ(left, 1);
    EXPECT_FALSE(ui.isActive(kManager + "/Modal"));
    // An empty function is a valid callback: the button can still be tapped, and the count stays
    // at 1 because nothing is left from the first call.
    ASSERT_TRUE(Modal::Show("Again", {}));
    ui.frame();
    ASSERT_TRUE(ui.tap(kManager + "/Modal/Panel/RightButton"));
    EXPECT_EQ(left, 1) << "the callback was cleared";
}

TEST_F(OnboardTest, ATappedCodeNotificationTypesTheCodeForTheSameNumberOnly) {
    PhoneLoginModal& m = openPhone();
    // Before the code view a code notification changes nothing.
    push->postDeviceNotification(CodeNotification::Make("5551234567", "111111"));
    ui.frame();
    ASSERT_EQ(push->tray().size(), 1u);
    // Opening it succeeds even though the modal is still on the number view; it is the modal that
    // takes no code there.
    EXPECT_TRUE(push->openNotification(push->tray().back().id));
    EXPECT_EQ(m.code, "");
    toCodeView("5551234567");
    push->postDeviceNotification(CodeNotification::Make("5550000000", "222222"));
    push->postDeviceNotification(CodeNotification::Make("5551234567", "333333"));
    ui.frame();
    // A copy, so the ids can still be used below after the notifications have left the tray.
    const auto shown = push->shownNotifications();
    ASSERT_EQ(shown.size(), 2u);
    // The first one posted is for another number. Opening it uses it up without touching the code,
    // and the second can still be opened.
    EXPECT_TRUE(push->openNotification(shown[0].id));
    EXPECT_EQ(m.code, "") << "another number's code";
    EXPECT_TRUE(push->openNotification(shown[1].id));
    EXPECT_EQ(m.code, "333333");
    // The code arrives whole, so submit is enabled just as after six taps on the keypad.
    EXPECT_TRUE(m.submitEnabled());
    EXPECT_TRUE(push->tray().empty());
    EXPECT_FALSE(push->openNotification(shown[1].id)) << "a tapped notification is gone";
}

}  // namespace
}  // namespace zorvex::dialog_test

namespace zorvex::dialog_test {
namespace {

TEST_F(OnboardTest, AModalOpenedInTheFrameTheManagerIsMadeStaysOnScreen) {
    scene::Node* other = canvas->addChild("Other");
    scene::Node* made = scene::Resources::instantiate("Prefabs/ModalManager", other);
    ASSERT_NE(made, nullptr);
    ModalManager* fresh = made->getComponent<ModalManager>();
    // The newest manager takes over as the shared instance, although the fixture's own still
    // stands under the canvas.
    ASSERT_EQ(ModalManager::instance, fresh);
    // No frame has run since the manager was made, so this request comes before its first update.
    // What the manager does on starting must not hide the modal or its background again.
    ASSERT_NE(fresh->Open("PhoneLogin"), nullptr);
    ui.frames(2);
    EXPECT_EQ(fresh->CurrentModal(), "PhoneLogin");
    EXPECT_TRUE(ui.isActive("Canvas/Other/ModalManager/PhoneLogin"));
    EXPECT_TRUE(ui.isActive("Canvas/Other/ModalManager/Background"));
    EXPECT_FALSE(ui.isActive("Canvas/Other/ModalManager/Modal"));
}

}  // namespace
}  // namespace zorvex::dialog_test
