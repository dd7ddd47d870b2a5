// The push SDK's test mode: the permission prompt, the registration token bound to the user id,
// delivery only to a registered token with permission, the tray and the tap, and the banner.
#include "tests/app/onboard_fixture.h"

namespace zorvex::dialog_test {
namespace {

class PushSandboxTest : public OnboardTest {
protected:
    // The body is derived from the title, and the "where" entry is what the opening test reads
    // back to show that the data survives delivery.
    PushNotification note(const std::string& title) {
        PushNotification n;
        n.title = title;
        n.body = "body of " + title;
        n.data["where"] = "menu";
        return n;
    }
};

TEST_F(PushSandboxTest, ARefusedPromptLeavesNoTokenAndDeliversNothing) {
    // Scripted before the request, since the prompt has no player to answer it.
    push->scriptPermission(false);
    std::vector<bool> answers;
    std::vector<std::string> failures;
    auto t1 = push->permissionAnsweredEvent.subscribe([&](bool granted) { answers.push_back(granted); });
    auto t2 = push->registrationFailedEvent.subscribe([&](const std::string& why) { failures.push_back(why); });
    push->requestPermission();
    EXPECT_TRUE(answers.empty()) << "answered from the next frame on";
    ui.frame();
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(push->permission(), PushPermission::Denied);
    push->requestPermission();  // asked again: the stored answer, no prompt
    // Registering without permission produces no token but one failure event. The user id
    // therefore stays unreachable, and sendToUser below returns false.
    push->registerUser("42");
    ui.frame();
    // The second request is answered through the same event as the first, so a caller need not
    // know whether a prompt was shown.
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_EQ(push->token(), "");
    EXPECT_FALSE(push->sendToUser("42", note("Hello")));
    EXPECT_TRUE(push->tray().empty());
}

TEST_F(PushSandboxTest, AGrantedDeviceGetsATokenForItsUserAndReceivesAndOpensNotifications) {
    // No refusal is scripted in this test, and the prompt ends in a grant.
    push->requestPermission();
    ui.frame();
    EXPECT_EQ(push->permission(), PushPermission::Granted);
    std::vector<std::string> tokens;
    std::vector<std::string> received, opened;
    auto t1 = push->tokenReceivedEvent.subscribe([&](const std::string& t) { tokens.push_back(t); });
    auto t2 = push->notificationReceivedEvent.subscribe([&](const PushNotification& n) { received.push_back(n.title); });
    auto t3 = push->notificationOpenedEvent.subscribe([&](const PushNotification& n) { opened.push_back(n.data.at("where")); });
    push->registerUser("42");
    ui.frame();
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0], push->token());
    EXPECT_GE(tokens[0].size(), 40u);
    EXPECT_EQ(push->registeredUser(), "42");
    // Registration may be repeated for the same user without making the token known to a sender
    // stale.
    push->registerUser("42");
    ui.frame();
    EXPECT_EQ(push->token(), tokens[0]) << "the same user keeps the device's token";

    // A token must match the one handed out, and a user id the one registered; otherwise the send
    // is refused at once through the return value.
    EXPECT_FALSE(push->send("sandbox:forged", note("Forged")));
    EXPECT_FALSE(push->sendToUser("43", note("Someone else")));
    EXPECT_TRUE(push->send(tokens[0], note("Daily winners")));
    // A true result from send means accepted, not delivered: the event comes with the next frame.
    EXPECT_TRUE(received.empty());
    ui.frame();
    EXPECT_EQ(received, std::vector<std::string>{"Daily winners"});
    ASSERT_EQ(push->shownNotifications().size(), 1u);
    // Copied out of the list, because opening the notification takes its entry away.
    const std::string id = push->shownNotifications()[0].id;
    // Goes through the installed service rather than through push, as app code would; the event
    // arriving shows that both are the same object. It is raised within the call, with no frame
    // needed.
    EXPECT_TRUE(PushNotifications::current().openNotification(id));
    EXPECT_EQ(opened, std::vector<std::string>{"menu"});
    EXPECT_TRUE(push->shownNotifications().empty());

    // Another user on this device: a fresh token, the old one no longer reaches it.
    push->registerUser("77");
    ui.frame();
    // The token belongs to the pair of device and user. If it outlived the change, messages meant
    // for user 42 would show up for user 77.
    EXPECT_NE(push->token(), tokens[0]);
    EXPECT_FALSE(push->send(tokens[0], note("Stale")));
    push->unregister();
    EXPECT_FALSE(push->sendToUser("77", note("After sign-out")));
}

TEST_F(PushSandboxTest, InTheWindowANotificationShowsABannerThePlayerTaps) {
    // The second argument turns on the banner. This instance has its own state and takes the place
    // of the fixture's service, so the test works with windowPush and not with push.
    auto windowPush = std::make_shared<sim::SandboxPush>(engine, true);
    PushNotifications::install(windowPush);
    std::vector<std::string> opened;
    auto t = windowPush->notificationOpenedEvent.subscribe([&](const PushNotification& n) { opened.push_back(n.title); });
    // A notification posted by the device itself needs neither permission nor a registered user:
    // this instance was given neither.
    windowPush->postDeviceNotification(note("Your code"));
    ui.frame();
    ASSERT_NE(windowPush->banner(), nullptr);
    EXPECT_EQ(ui.text("PushBanner/Panel/Title"), "Your code");
    EXPECT_EQ(ui.text("PushBanner/Panel/Body"), "body of Your code");
    ASSERT_TRUE(ui.tap("PushBanner/Panel")) << ui.lastError();
    ui.frame();
    EXPECT_EQ(opened, std::vector<std::string>{"Your code"});
    EXPECT_EQ(windowPush->banner(), nullptr);
    // Untapped, the banner goes by itself and the notification stays in the tray.
    windowPush->postDeviceNotification(note("Later"));
    ui.frame();
    ASSERT_NE(windowPush->banner(), nullptr);
    // Half a second beyond the banner's own time, read from the object so that the test follows a
    // changed duration.
    ui.advance(windowPush->bannerSeconds + 0.5);
    EXPECT_EQ(ui.findOptional("PushBanner"), nullptr);
    // One entry, not two: the tapped notification has left the tray and the untapped one remains.
    // The count of opened ones below stays at 1, so running out of time does not count as a tap.
    EXPECT_EQ(windowPush->tray().size(), 1u);
    EXPECT_EQ(opened.size(), 1u);
}

}  // namespace
}  // namespace zorvex::dialog_test
