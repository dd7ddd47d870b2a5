// The way from launch to the menu, through the real start screen against the reference server:
// the first launch, a stored key, an expired key, an unreachable server, the sign-in routes and
// their refusals, links that carry an invitation, and the journey on to a round and back.
#include <gtest/gtest.h>

#include "app/dialogs/popup_window.h"
#include "app/onboard/modal_manager.h"
#include "app/onboard/phone_login_modal.h"
#include "app/settings/app_settings.h"
#include "app/settings_screen/settings_control.h"
#include "app/startup/splash.h"
#include "app/startup/startup_player.h"
#include "game/board/board_player.h"
#include "game/session/game.h"
#include "net/connection/connection.h"
#include "platform/preferences.h"
#include "platform/scene/scene_manager.h"
#include "platform/sim/social/sandbox_social.h"
#include "tests/e2e/e2e_fixture.h"
#include "server/storage/storage.h"

namespace zorvex::e2e {
namespace {

using board::BoardPlayer;
using board::TopDialog;
using startup::Splash;
using startup::StartupPlayer;

bool InMenu() {
    auto* s = scene::SceneManager::current();
    return s && s->findScene("main_menu") && !Splash::IsVisible();
}

constexpr const char* kGetStarted = "SplashCanvas/PlayGroup/GetStarted";

bool Shown(scene::Automation& ui, const std::string& path) { return ui.findOptional(path) && ui.isActive(path); }

PhoneLoginModal* PhoneModal() {
    ModalManager* m = ModalManager::instance;
    if (!m || m->CurrentModal() != std::optional<std::string>("PhoneLogin") || m->queue().empty() || !m->queue()[0]->obj) return nullptr;
    return m->queue()[0]->obj->getComponent<PhoneLoginModal>();
}

// From the first screen to the sign-in buttons: get started, then close the phone sign-in.
void OpenLoginGroup(scene::Automation& ui) {
    ASSERT_TRUE(ui.waitUntil([&] { return Shown(ui, kGetStarted); }, 10));
    ASSERT_TRUE(ui.tap(kGetStarted));
    ASSERT_TRUE(ui.waitUntil([] { return PhoneModal() != nullptr; }, 5));
    PhoneModal()->Close();
    ASSERT_TRUE(ui.waitUntil([&] { return Shown(ui, "SplashCanvas/LoginGroup/SignUp"); }, 5));
}

constexpr const char* kWindow = "PopupCanvas/PopupWindow/window";
std::string Field(int i) { return std::string(kWindow) + "/Content/Frame/InputFields/[InputField" + std::to_string(i + 1) + "]"; }
// Replaces what field `i` of the dialog holds, as a player who clears it first.
void Retype(scene::Automation& ui, int i, const std::string& text) {
    ui.find(Field(i)).getComponent<scene::InputField>()->setText("");
    ui.type(Field(i), text);
}

// A dialog's message as TopDialog() reads it (line breaks become spaces).
std::string Plain(std::string s) {
    for (char& c : s)
        if (c == '\n') c = ' ';
    return s;
}

class StartupE2E : public ::testing::Test {
protected:
    DataFolder data;
    // A --server flag stays in the settings' overrides: the next game must not inherit it.
    void TearDown() override { AppSettings::SetOverrides(SettingsOverrides{}); }

    // Lets the start-up player act until `done` or `seconds` of game time.
    static bool Drive(launcher::Launcher& app, StartupPlayer& player, const std::function<bool()>& done, double seconds = 120) {
        const double end = app.clock().time() + seconds;
        while (!done() && app.clock().time() < end) {
            player.step();
            app.automation().frame();
        }
        return done();
    }
    // A first launch signed up by user name, left at the menu; returns the name.
    std::string SignUpToMenu(StartupPlayer::Route route = StartupPlayer::Route::UserName) {
        auto app = StartGame(data);
        EXPECT_TRUE(app);
        if (!app) return {};
        StartupPlayer player(app->automation(), nullptr, route);
        EXPECT_TRUE(Drive(*app, player, InMenu)) << "the menu never came";
        EXPECT_TRUE(player.signedUp());
        return player.username();
    }
};

TEST_F(StartupE2E, AFirstLaunchSignsInByPhoneChoosesANameAndPlaysAtTheWelcome) {
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    scene::Automation& ui = app->automation();
    ASSERT_TRUE(ui.waitUntil([&] { return Shown(ui, kGetStarted); }, 10));
    EXPECT_EQ(Preferences::current().getInt("LAUNCH_KEY"), 1);
    EXPECT_EQ(ui.text("SplashCanvas/Version").rfind("v", 0), 0u);
    EXPECT_TRUE(Game::settings().userKey.empty()) << "no request is made without a key";
    StartupPlayer player(ui);
    ASSERT_TRUE(Drive(*app, player, [] { return TopDialog() && TopDialog()->buttons.size() == 1 && TopDialog()->buttons[0].label == "Play"; }));
    EXPECT_FALSE(InMenu()) << "the welcome comes before the menu on a first run";
    ASSERT_TRUE(Drive(*app, player, InMenu));
    EXPECT_EQ(Preferences::current().getString("welcomed"), "true");
    EXPECT_EQ(Game::settings().userKey.size(), 32u);
    ASSERT_TRUE(Game::payload().user);
    EXPECT_EQ(Game::payload().user->phone_verified, "1");
    EXPECT_EQ(Game::payload().user->phone_number, player.phone());
    EXPECT_EQ(Game::username(), player.username());
    EXPECT_TRUE(Game::payload().game.has_value()) << "the feed came with the record";
}

TEST_F(StartupE2E, ATakenNameIsRefusedWithTheServersMessageAndBackOnTheWelcomeIsPlay) {
    std::string taken;
    {
        auto app = StartGame(data);
        ASSERT_TRUE(app);
        StartupPlayer first(app->automation());
        ASSERT_TRUE(Drive(*app, first, InMenu));
        taken = first.username();
    }
    // Signed out on this device, a new player asks for the first player's name.
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    Game::settings().userKey.clear();
    Game::settings().Save();
    Preferences::current().deleteKey("welcomed");
    Preferences::current().save();
    app->scenes().loadScene("splash");
    scene::Automation& ui = app->automation();
    StartupPlayer player(ui);
    auto nameForm = [] {
        const auto d = TopDialog();
        return d && d->title == "New Player";
    };
    ASSERT_TRUE(Drive(*app, player, nameForm));
    ui.advance(0.6);
    Retype(ui, 0, taken);
    ASSERT_TRUE(ui.tap(std::string(kWindow) + "/Buttons/Bottom/Button1"));
    ASSERT_TRUE(ui.waitUntil([] { return TopDialog() && TopDialog()->title == "Error"; }, 10));
    EXPECT_EQ(TopDialog()->message, "That username is already taken.");
    ui.advance(0.6);
    ASSERT_TRUE(ui.tapAt(TopDialog()->buttons[0].node->worldRect().center()));
    ASSERT_TRUE(ui.waitUntil(nameForm, 5)) << "the form stays for another name";
    ASSERT_TRUE(Drive(*app, player, [] { return TopDialog() && !TopDialog()->buttons.empty() && TopDialog()->buttons[0].label == "Play"; }));
    EXPECT_EQ(Game::username(), player.username());
    ui.advance(0.6);
    ui.pressBack();
    ASSERT_TRUE(ui.waitUntil(InMenu, 10)) << "back on the welcome plays";
    EXPECT_EQ(Preferences::current().getString("welcomed"), "true");
}

TEST_F(StartupE2E, AWrongCodeShowsTheModalsErrorAndTheRightOneGoesOn) {
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    scene::Automation& ui = app->automation();
    StartupPlayer player(ui);
    // Up to the code view of the second entry (the new account confirms its number).
    ASSERT_TRUE(Drive(*app, player, [] {
        PhoneLoginModal* m = PhoneModal();
        return m && !m->view1Active && Game::payload().user.has_value();
    }));
    PhoneLoginModal* m = PhoneModal();
    for (int i = 0; i < 6; ++i) m->KeyPad(0);
    m->SubmitButton();
    ASSERT_TRUE(ui.waitUntil([] { return PhoneModal() && PhoneModal()->errorShown(); }, 10));
    EXPECT_FALSE(PhoneModal()->locked);
    EXPECT_EQ(Game::payload().user->phone_verified, "0");
    for (int i = 0; i < 6; ++i) PhoneModal()->KeyPadDelete();
    ASSERT_TRUE(Drive(*app, player, InMenu));
    EXPECT_EQ(Game::payload().user->phone_verified, "1");
}

TEST_F(StartupE2E, TheNumberANewAccountWasMadeWithIsNotAskedForAgain) {
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    StartupPlayer player(app->automation());
    // The number made the account; the add-a-phone step of that account opens with it in.
    ASSERT_TRUE(Drive(*app, player, [] {
        PhoneLoginModal* m = PhoneModal();
        return m && Game::payload().user.has_value() && m->view1Active && m->title &&
               m->title->text().find("Add a phone number") != std::string::npos;
    }));
    PhoneLoginModal* m = PhoneModal();
    EXPECT_EQ(m->phoneNumber, player.phone());
    EXPECT_TRUE(m->nextEnabled());
    EXPECT_EQ(Game::payload().user->phone_verified, "0") << "the code is still to be confirmed";
    ASSERT_TRUE(Drive(*app, player, InMenu));
    EXPECT_EQ(Game::payload().user->phone_verified, "1");
    EXPECT_EQ(Game::payload().user->phone_number, player.phone());
}

// The add-a-phone step of the account now signed in, showing the number field.
bool AddPhoneStep() {
    PhoneLoginModal* m = PhoneModal();
    return m && Game::payload().user.has_value() && m->view1Active && m->title &&
           m->title->text().find("Add a phone number") != std::string::npos;
}

// A new player signs up by phone and the game is closed once the add-a-phone step is up, before
// they go on; returns their number.
std::string SignUpByPhoneAndCloseAtThePhoneStep(const DataFolder& data) {
    auto app = StartGame(data);
    EXPECT_TRUE(app);
    if (!app) return {};
    StartupPlayer player(app->automation());
    scene::Automation& ui = app->automation();
    const bool reached = ui.waitUntil([&] {
        if (AddPhoneStep()) return true;
        player.step();
        return false;
    }, 120);
    EXPECT_TRUE(reached) << "the add-a-phone step never came";
    EXPECT_EQ(Preferences::current().getString("signup_phone"), player.phone());
    return player.phone();
}

// Opens the game again on the same data folder and waits for its add-a-phone step.
std::unique_ptr<launcher::Launcher> ReopenAtThePhoneStep(const DataFolder& data) {
    auto app = StartGame(data);
    EXPECT_TRUE(app);
    if (!app) return app;
    EXPECT_TRUE(app->automation().waitUntil(AddPhoneStep, 60)) << "the add-a-phone step after the restart";
    app->automation().frames(2);  // the form has opened
    return app;
}

TEST_F(StartupE2E, TheNumberANewAccountWasMadeWithOutlivesARestartUntilItsStepIsDone) {
    const std::string phone = SignUpByPhoneAndCloseAtThePhoneStep(data);
    ASSERT_FALSE(phone.empty());
    auto app = ReopenAtThePhoneStep(data);
    ASSERT_TRUE(app && PhoneModal());
    EXPECT_EQ(PhoneModal()->phoneNumber, phone);
    EXPECT_TRUE(PhoneModal()->nextEnabled());
    EXPECT_EQ(Game::payload().user->phone_verified, "0") << "the code is still to be confirmed";
    // The same player goes on: the code comes for that number and must be confirmed.
    StartupPlayer player(app->automation());
    player.setPhone(phone);
    ASSERT_TRUE(Drive(*app, player, InMenu));
    EXPECT_EQ(Game::payload().user->phone_verified, "1");
    EXPECT_EQ(Game::payload().user->phone_number, phone);
    EXPECT_FALSE(Preferences::current().hasKey("signup_phone")) << "the step is done";
}

TEST_F(StartupE2E, ASkippedPhoneStepForgetsTheNumberAndTheNextLaunchAsksAfresh) {
    const std::string phone = SignUpByPhoneAndCloseAtThePhoneStep(data);
    ASSERT_FALSE(phone.empty());
    {
        auto app = ReopenAtThePhoneStep(data);
        ASSERT_TRUE(app && PhoneModal());
        EXPECT_EQ(PhoneModal()->phoneNumber, phone);
        PhoneModal()->Close();
        EXPECT_FALSE(Preferences::current().hasKey("signup_phone"));
    }
    auto app = ReopenAtThePhoneStep(data);
    ASSERT_TRUE(app && PhoneModal());
    EXPECT_TRUE(PhoneModal()->phoneNumber.empty());
}

TEST_F(StartupE2E, ALogoutForgetsTheNumberAndTheNextAccountOnTheDeviceNeverSeesIt) {
    const std::string first = SignUpByPhoneAndCloseAtThePhoneStep(data);
    ASSERT_FALSE(first.empty());
    auto app = ReopenAtThePhoneStep(data);
    ASSERT_TRUE(app && PhoneModal());
    ASSERT_EQ(PhoneModal()->phoneNumber, first);
    SettingsControl::LogOut();
    EXPECT_FALSE(Preferences::current().hasKey("signup_phone"));
    // Someone else signs up by phone on this device: their step holds their own number.
    StartupPlayer second(app->automation());
    ASSERT_NE(second.phone(), first);
    ASSERT_TRUE(Drive(*app, second, [] { return AddPhoneStep() && PhoneModal()->phoneNumber.size() == 10; }));
    EXPECT_EQ(PhoneModal()->phoneNumber, second.phone());
    EXPECT_EQ(Preferences::current().getString("signup_phone"), second.phone());
}

TEST_F(StartupE2E, AUserNameAccountThatClosesThePhoneStepReachesTheMenuAndIsAskedAgainNextTime) {
    SignUpToMenu(StartupPlayer::Route::UserName);
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->automation().waitUntil([] { return PhoneModal() != nullptr; }, 30)) << "the add-a-phone form";
    app->automation().frames(2);  // the form has opened
    EXPECT_TRUE(PhoneModal()->phoneNumber.empty()) << "no number was given on this device";
    EXPECT_FALSE(InMenu());
}

TEST_F(StartupE2E, AStoredKeyGoesStraightToTheMenuWithoutAnyDialog) {
    const std::string name = SignUpToMenu(StartupPlayer::Route::Phone);
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    bool dialog = false;
    ASSERT_TRUE(app->automation().waitUntil([&] {
        if (TopDialog()) dialog = true;
        return InMenu();
    }, 30));
    EXPECT_FALSE(dialog);
    EXPECT_EQ(Game::username(), name);
    EXPECT_EQ(Preferences::current().getInt("LAUNCH_KEY"), 2);
}

TEST_F(StartupE2E, AnExpiredKeyIsToldClearedAndTheStartScreenComesBack) {
    SignUpToMenu();
    {
        auto app = StartGame(data);
        ASSERT_TRUE(app);
        Game::settings().userKey = std::string(32, 'a');  // not the account's live key
        Game::settings().Save();
    }
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    scene::Automation& ui = app->automation();
    // Any session dialog, then the fresh start screen with nobody signed in.
    ASSERT_TRUE(ui.waitUntil([] { return TopDialog() && TopDialog()->message.find("session has expired") != std::string::npos; }, 30));
    ASSERT_TRUE(ui.waitUntil([&] { return Game::settings().userKey.empty() && Splash::IsVisible() && Shown(ui, kGetStarted); }, 30));
    EXPECT_FALSE(InMenu());
}

TEST_F(StartupE2E, AnUnreachableServerGetsFourTriesThenAnOfflineDialogThatTriesAgainAndNeverQuits) {
    {
        auto app = StartGame(data);
        ASSERT_TRUE(app);
        Game::settings().userKey = std::string(32, 'b');
        Game::settings().Save();
    }
    // Port 1 on loopback: nothing listens there.
    auto app = StartGame(data, {"--server", "http://127.0.0.1:1/"});
    ASSERT_TRUE(app);
    scene::Automation& ui = app->automation();
    ASSERT_TRUE(ui.waitUntil([] { return TopDialog() && TopDialog()->title == "Sorry"; }, 60));
    ASSERT_NE(Splash::instance, nullptr);
    EXPECT_EQ(Splash::instance->failedFetches(), Splash::FETCH_ATTEMPTS);
    auto dialog = TopDialog();
    ASSERT_EQ(dialog->buttons.size(), 1u);
    EXPECT_EQ(dialog->buttons[0].label, "Try again");
    // Left alone it stays: nothing quits on its own.
    ui.advance(10);
    EXPECT_FALSE(app->engine().quitRequested());
    ASSERT_TRUE(TopDialog());
    EXPECT_EQ(TopDialog()->title, "Sorry");
    // "Try again" runs the start again: four more tries, the same dialog.
    ASSERT_TRUE(ui.tapAt(TopDialog()->buttons[0].node->worldRect().center()));
    ASSERT_TRUE(ui.waitUntil([] { return !TopDialog() || TopDialog()->title != "Sorry"; }, 5));
    ASSERT_TRUE(ui.waitUntil([] { return TopDialog() && TopDialog()->title == "Sorry"; }, 60));
    EXPECT_EQ(Splash::instance->failedFetches(), Splash::FETCH_ATTEMPTS);
    EXPECT_FALSE(app->engine().quitRequested());
}

TEST_F(StartupE2E, TheSignUpFormRefusesBadEntriesWithTheirMessages) {
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    scene::Automation& ui = app->automation();
    OpenLoginGroup(ui);
    ASSERT_TRUE(ui.tap("SplashCanvas/LoginGroup/SignUp"));
    ASSERT_TRUE(ui.waitUntil([] { return TopDialog() && TopDialog()->title == "Sign Up"; }, 5));
    const struct {
        const char *name, *email, *password, *confirmation, *message;
    } cases[] = {
        {"ab", "ab@example.com", "1234567", "1234567", "Please enter a valid\nusername with a minimum\nof 3 characters."},
        {"abc", "not-an-address", "1234567", "1234567", "Please enter a valid\ne-mail Address"},
        {"abc", "abc@example.com", "123456", "123456", "Please enter a valid\npassword with at least\n8 characters."},
        {"abc", "abc@example.com", "1234567", "7654321", "Your password and\nconfirmation password\ndo not match."},
    };
    for (const auto& c : cases) {
        ui.advance(0.6);  // the form has opened
        Retype(ui, 0, c.name);
        Retype(ui, 1, c.email);
        Retype(ui, 2, c.password);
        Retype(ui, 3, c.confirmation);
        ASSERT_TRUE(ui.tap(std::string(kWindow) + "/Content/Frame/Buttons/[Button1]"));
        ASSERT_TRUE(ui.waitUntil([] { return TopDialog() && TopDialog()->title == "Error"; }, 5)) << c.message;
        EXPECT_EQ(TopDialog()->message, Plain(c.message));
        ASSERT_TRUE(ui.tapAt(TopDialog()->buttons[0].node->worldRect().center()));
        ASSERT_TRUE(ui.waitUntil([] { return TopDialog() && TopDialog()->title == "Sign Up"; }, 5));
    }
    EXPECT_TRUE(Game::settings().userKey.empty()) << "nothing was sent";
}

TEST_F(StartupE2E, SocialSignInIsVerifiedByTheServerAndTheReturningPlayerGetsTheSameAccount) {
    int firstId = 0;
    for (int run = 0; run < 2; ++run) {
        auto app = StartGame(data);
        ASSERT_TRUE(app);
        if (run == 1) {  // signed out: the same social account signs in again
            Game::settings().userKey.clear();
            Game::settings().Save();
            app->scenes().loadScene("splash");
        }
        ASSERT_NE(app->socialNetwork(), nullptr);
        app->socialNetwork()->useAccount({"100000000000042", "Social Sam", "sam@example.com"});
        scene::Automation& ui = app->automation();
        OpenLoginGroup(ui);
        ASSERT_TRUE(ui.tap("SplashCanvas/LoginGroup/Social"));
        StartupPlayer player(ui, nullptr, StartupPlayer::Route::UserName);  // no phone step
        ASSERT_TRUE(Drive(*app, player, InMenu)) << "run " << run;
        EXPECT_EQ(Game::username(), "Social Sam");
        if (run == 0) firstId = Game::userID;
        else EXPECT_EQ(Game::userID, firstId);
        EXPECT_EQ(Preferences::current().getInt("FBLogin"), 1);
    }
}


// A social name the server refuses (two letters): the account gets a generated name, the player
// chooses one, and from then on the game shows that name, the one every other player sees (in
// their follow lists, search and boards), not the social network's.
TEST_F(StartupE2E, ASocialNameTheServerRefusesGivesWayToTheNameThePlayerChooses) {
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    app->socialNetwork()->useAccount({"100000000000043", "Al", "al@example.com"});
    scene::Automation& ui = app->automation();
    OpenLoginGroup(ui);
    ASSERT_TRUE(ui.tap("SplashCanvas/LoginGroup/Social"));
    StartupPlayer player(ui, nullptr, StartupPlayer::Route::UserName);
    ASSERT_TRUE(Drive(*app, player, InMenu));
    ASSERT_TRUE(Game::payload().user);
    const std::string chosen = Game::payload().user->username;
    EXPECT_NE(chosen, "Al");
    EXPECT_EQ(Game::username(), chosen);
    std::string stored;
    app->localServer()->storage().read([&](server::StoreTx& tx) {
        stored = tx.one("SELECT username FROM users WHERE id = ?", {std::int64_t{Game::userID}})->text(0);
    });
    EXPECT_EQ(stored, chosen) << "what the others see";
}

TEST_F(StartupE2E, ALinkWithAnInvitationGivesTheReferrerCode) {
    Connection::ReferrerCode("");
    auto app = StartGame(data, {"--link", "zorvex://open?utm=x, Invite=CODE42 ,other=1"});
    ASSERT_TRUE(app);
    app->automation().advance(0.5);
    EXPECT_EQ(Connection::ReferrerCode(), "CODE42");
    Connection::ReferrerCode("");
}

// The journey: first launch, sign-up, the user name, the menu, a round, its summary, the menu.
TEST_F(StartupE2E, JourneyFromFirstLaunchThroughARoundBackToTheMenu) {
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    BoardPlayer::Options o;
    o.rounds = 1;
    BoardPlayer player(app->automation(), o);
    Play(*app, player);
    ASSERT_FALSE(player.failed()) << player.failure();
    EXPECT_TRUE(player.signedUp());
    ASSERT_EQ(player.results().size(), 1u);
    // The summary's continue, then home to the menu.
    scene::Automation& ui = app->automation();
    ui.advance(1.0);
    ASSERT_TRUE(ui.tap(board::paths::CONTINUE)) << ui.lastError();
    ASSERT_TRUE(ui.waitUntil(RoundReady, 30));
    ASSERT_TRUE(ui.tap(board::paths::HOME)) << ui.lastError();
    ASSERT_TRUE(ui.waitUntil([] { return TopDialog() && TopDialog()->title == "Return To Main Menu"; }, 5));
    ui.advance(0.6);
    const auto leave = TopDialog();
    for (const auto& b : leave->buttons)
        if (b.label == "Okay") {
            ASSERT_TRUE(ui.tapAt(b.node->worldRect().center()));
        }
    EXPECT_TRUE(ui.waitUntil(
        [] { return scene::SceneManager::current()->findScene("main_menu") != nullptr; }, 30));
}

}  // namespace
}  // namespace zorvex::e2e
