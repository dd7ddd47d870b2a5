// Phone sign-in against the reference server on loopback, as the launcher brings the game up
// in local mode: the number goes to the server's phone sign-up, its confirmation code arrives
// as a notification on the device, a wrong code shows the modal's error, and tapping the
// notification types the right code, which signs the player in.
#include <gtest/gtest.h>

#include "app/onboard/modal_manager.h"
#include "app/onboard/onboard.h"
#include "app/onboard/phone_login_modal.h"
#include "app/settings/app_settings.h"
#include "e2e_fixture.h"
#include "game/session/game.h"
#include "net/connection/connection.h"
#include "platform/log.h"
#include "platform/scene/layout_file.h"
#include "platform/sim/push/sandbox_push.h"
#include "server/accounts/code_sender.h"
#include "server/main/game_server.h"

namespace zorvex::e2e {
namespace {

// Node paths are looked up by name, so this prefix has to match the "Canvas" root the test creates
// and the prefab instantiated beneath it.
const std::string kPhone = "Canvas/ModalManager/PhoneLogin";
const std::string kNumber = "5553217788";

// Starts the launcher but loads no scene, so the test can build its own. A failed start is
// recorded as a test failure and returns null, which the caller has to check before using the
// result.
std::unique_ptr<launcher::Launcher> StartWithoutScene(const DataFolder& data) {
    const char* argv[] = {"zorvex", "--headless", "--data", data.path().c_str()};
    launcher::LaunchOptions o = launcher::ParseLaunchOptions(4, argv, launcher::Program::Game);
    auto app = std::make_unique<launcher::Launcher>(o, SourceAssets());
    if (!app->start()) {
        ADD_FAILURE() << "the game did not start: " << app->error();
        return nullptr;
    }
    return app;
}

// The phone sign-in with the start-up's callbacks, reduced to the phone path of a new player.
void OpenPhoneSignIn(int& signedIn) {
    ModalManager::instance->CloseAll();
    ModalManager::instance->Open("PhoneLogin")
        ->SetButtonCallback([](scene::Node& n) {
            const std::string phone = n.getComponent<PhoneLoginModal>()->phoneNumber;
            Connection::StopAll();
            // The number is captured by value because the reply arrives after this handler has
            // returned. Validation is requested only when the sign-up reply carries data, and its
            // own reply is ignored: the test watches for the notification instead.
            Connection::NewSignup(phone, [phone](ConnectionResponse r) {
                if (r.hasData()) Connection::ValidatePhone(phone, [](ConnectionResponse) {});
            });
        })
        .SetButton2Callback([&signedIn](scene::Node& n) {
            auto* m = n.getComponent<PhoneLoginModal>();
            // The lock is held from the request until its reply, which lets the test tell a
            // pending answer from a finished one.
            m->locked = true;
            m->DisableSubmitButton();
            Connection::StopAll();
            // The modal is captured as a raw pointer and the counter by reference, so both must
            // still exist when the reply arrives.
            Connection::ConfirmCode(m->phoneNumber, m->code, [m, &signedIn](ConnectionResponse r) {
                m->locked = false;
                m->EnableSubmitButton();
                // A reply without a string counts as a refusal: the error is shown and the modal
                // stays open, unlocked, for another try.
                const std::string* key = r.dataAs<std::string>();
                if (!key) {
                    m->errorMessage->node().setActive(true);
                    return;
                }
                // "OK" confirms without bringing a key, so the stored one is kept; any other
                // string replaces it and is saved.
                if (*key != "OK") {
                    Game::settings().userKey = *key;
                    Game::settings().Save();
                }
                ++signedIn;
                m->Close();
            });
        });
}

TEST(PhoneLoginE2E, AWrongCodeIsRefusedAndTheTappedNotificationsCodeSignsIn) {
    DataFolder data;
    LogCapture log;
    auto app = StartWithoutScene(data);
    ASSERT_TRUE(app);
    ASSERT_NE(app->push(), nullptr);
    scene::Automation& ui = app->automation();
    scene::Node& canvas = app->scenes().createScene("phone").createRoot("Canvas");
    // Anchors at opposite corners with no extra size stretch the canvas over its whole parent.
    canvas.transform().anchorMin = {0, 0};
    canvas.transform().anchorMax = {1, 1};
    canvas.transform().sizeDelta = {0, 0};
    canvas.addComponent<scene::Canvas>();
    ASSERT_NE(scene::Resources::instantiate("Prefabs/ModalManager", &canvas), nullptr);
    ui.frame();
    int signedIn = 0;
    OpenPhoneSignIn(signedIn);
    ui.frames(2);

    for (char d : kNumber) ASSERT_TRUE(ui.tap(kPhone + "/Keypad/Key" + std::string(1, d))) << ui.lastError();
    ASSERT_TRUE(ui.tap(kPhone + "/View1/NextButton"));
    ASSERT_TRUE(ui.waitUntil([&] { return !ui.notifications().empty(); }, 20)) << "the code arrives as a notification";
    // Taken as a copy, since the list is expected to be empty by the end of the test.
    const PushNotification note = ui.notifications().back();
    const std::string code = note.data.at("code");
    EXPECT_EQ(app->localServer()->outbox()->latestFor(kNumber).value_or(""), code);
    EXPECT_NE(note.body.find(code), std::string::npos);

    // Guarantees a mismatch: normally 000000 is typed, but if the real code is 000000, 111111 is
    // used.
    const std::string wrong = code == "000000" ? "111111" : "000000";
    ui.advance(0.5);
    for (char d : wrong) ASSERT_TRUE(ui.tap(kPhone + "/Keypad/Key" + std::string(1, d)));
    ASSERT_TRUE(ui.tap(kPhone + "/View2/SubmitButton")) << ui.lastError();
    PhoneLoginModal& m = *ui.find(kPhone).getComponent<PhoneLoginModal>();
    // Checked before waiting, because the wait for the unlock would pass at once if the submission
    // had never locked the modal.
    EXPECT_TRUE(m.locked);
    ASSERT_TRUE(ui.waitUntil([&] { return !m.locked; }, 20));
    EXPECT_TRUE(ui.isActive(kPhone + "/View2/ErrorMessage")) << "the wrong code is refused";
    EXPECT_EQ(signedIn, 0);

    // Tapping replaces the six wrong digits with the notification's code and hides the earlier
    // error.
    ASSERT_TRUE(ui.tapNotification("code")) << ui.lastError();
    EXPECT_EQ(m.code, code);
    EXPECT_FALSE(ui.isActive(kPhone + "/View2/ErrorMessage"));
    ASSERT_TRUE(ui.tap(kPhone + "/View2/SubmitButton"));
    ASSERT_TRUE(ui.waitUntil([&] { return signedIn == 1; }, 20));
    EXPECT_FALSE(ui.isActive(kPhone)) << "signed in: the modal closed";
    EXPECT_FALSE(ModalManager::instance->CurrentModal());
    EXPECT_EQ(Game::settings().userKey.size(), 32u);
    EXPECT_TRUE(ui.notifications().empty());
    // The capture began before the launcher started, so start-up and both attempts are covered:
    // the code must appear in no log line.
    for (const auto& line : log.lines()) EXPECT_EQ(line.text.find(code), std::string::npos) << "logged: " << line.text;
}

}  // namespace
}  // namespace zorvex::e2e
