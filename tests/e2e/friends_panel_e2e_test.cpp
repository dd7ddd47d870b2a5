// The menu's bottom tab bar, its friends panel and its account page against the reference server
// the game runs itself: the player's referral code, a friend added by code (and the reasons a
// code is refused), the invitation shared through the share sheet's test mode, the tabs'
// contents, the challenge row on the home page, and the circle screen opened from the account
// page and closed again, all through the automation API.
#include <gtest/gtest.h>

#include "app/launcher/game_effects.h"
#include "e2e_fixture.h"
#include "game/session/game.h"
#include "home/challenges/challenge_slots_control.h"
#include "home/circle/circle_screen_control.h"
#include "home/menu/contacts_control.h"
#include "home/menu/menu_control.h"
#include "net/connection/connection.h"
#include "net/connection/connection_effects.h"
#include "platform/sim/share/sandbox_share_sheet.h"
#include "server/accounts/code_sender.h"
#include "server/main/game_server.h"
#include "server/storage/storage.h"

namespace zorvex::e2e {
namespace {

using home::ContactsControl;

const std::string kMenu = "MenuCanvas/Menu/";
const std::string kBar = kMenu + "BottomTabs/Buttons/Tab";
const std::string kPanel = kMenu + "Contacts/";

class FriendsPanelE2E : public ::testing::Test {
protected:
    void SetUp() override {
        home::menu::rateUsShown = true;  // no question in the way of the panel
        home::menu::promptNotificationShown = true;
        app = StartGame(data);
        ASSERT_NE(app, nullptr);
    }
    void TearDown() override { app.reset(); }
    scene::Automation& ui() { return app->automation(); }

    FullUserPayload signUp(const std::string& phone, const std::string& name) { return SignUpPlayer(*app, phone, name); }
    void openMenu() {
        ConnectionEffects::current().LoadScene(home::MainMenuSceneControl::SCENE);
        ASSERT_TRUE(ui().waitUntil([] { return home::menu::instance && home::menu::instance->arrivalDone(); }, 60));
        ui().frames(2);
    }
    ContactsControl& panel() { return *ContactsControl::instance; }
    // Types `code` into the panel's field and taps the add button; waits for the answer.
    void add(const std::string& code) {
        ui().find(kPanel + "Code/InputField").getComponent<scene::InputField>()->setText("");
        ASSERT_TRUE(ui().type(kPanel + "Code/InputField", code)) << ui().lastError();
        ASSERT_TRUE(ui().tap(kPanel + "Code/AddButton")) << ui().lastError();
        ASSERT_TRUE(ui().waitUntil([&] { return !panel().adding(); }, 30));
        ui().frames(1);
    }
    std::string hint() { return ui().text(kPanel + "Message"); }
    std::string field() { return ui().text(kPanel + "Code/InputField"); }
    std::string row(int n, const std::string& part) {
        char name[8];
        std::snprintf(name, sizeof name, "%03d", n);
        return ui().text(kPanel + "List1/Viewport/Content/" + name + "/" + part);
    }

    DataFolder data;
    std::unique_ptr<launcher::Launcher> app;
};

TEST_F(FriendsPanelE2E, AFriendIsAddedByCodeAndARefusedCodeSaysWhy) {
    const FullUserPayload bo = signUp("6672500010", "Boris");
    const FullUserPayload cy = signUp("6672500020", "Cyril");
    const FullUserPayload ann = signUp("6672500030", "Ann");
    // Cyril invited Ann and is her friend already.
    app->localServer()->storage().write([&](server::StoreTx& tx) {
        tx.exec("UPDATE users SET referrer = ? WHERE id = ?", {std::int64_t{cy.id}, std::int64_t{ann.id}});
        tx.exec("INSERT INTO friends (user_id, friend_id, created_ms) VALUES (?, ?, 0), (?, ?, 0)",
                {std::int64_t{ann.id}, std::int64_t{cy.id}, std::int64_t{cy.id}, std::int64_t{ann.id}});
    });
    openMenu();
    ASSERT_TRUE(ui().tap(kBar + "2")) << ui().lastError();
    ui().frames(2);
    ASSERT_TRUE(ui().isActive(kPanel));
    EXPECT_FALSE(ui().isActive(kMenu + "Home"));
    EXPECT_NE(ui().text(kPanel + "ReferralLabel").find(ann.referral_code), std::string::npos);
    EXPECT_EQ(row(1, "Name"), "Cyril");
    EXPECT_EQ(row(1, "NameHeader"), "Referrer by");
    EXPECT_TRUE(ui().isActive(kPanel + "List1/Viewport/Content/001/NameHeader"));

    // Refused on the device: too short after trimming, and the player's own code.
    const std::string before = hint();
    add("abc");
    EXPECT_EQ(hint(), ContactsControl::kTooShort);
    EXPECT_EQ(field(), "ABC") << "typed letters show in upper case; nothing was sent";
    ASSERT_TRUE(ui().type(kPanel + "Code/InputField", "d"));
    EXPECT_EQ(hint(), before) << "typing brings the hint back";
    std::string own = ann.referral_code;
    for (char& c : own) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    add(own);
    EXPECT_EQ(hint(), ContactsControl::kOwnCode);

    // Refused by the server, each with its reason, the code given back to the field.
    struct Refusal {
        std::string code, says;
    };
    const Refusal refusals[] = {{"ZZ99ZZ", "Invalid referral code."}, {cy.referral_code, "Cyril is already your friend."}};
    for (const Refusal& r : refusals) {
        add(r.code);
        EXPECT_NE(hint().find(r.says), std::string::npos) << r.code << ": " << hint();
        EXPECT_EQ(field(), r.code);
    }

    // A good code: the friend joins the list (the referrer still first) and the user record.
    add(bo.referral_code);
    EXPECT_EQ(field(), "");
    EXPECT_EQ(hint(), before);
    EXPECT_EQ(row(1, "Name"), "Cyril");
    EXPECT_EQ(row(2, "Name"), "Boris");
    EXPECT_FALSE(ui().isActive(kPanel + "List1/Viewport/Content/002/NameHeader"));
    ASSERT_TRUE(Game::payload().user && Game::payload().user->connections);
    EXPECT_EQ(Game::payload().user->connections->friendsData().size(), 2u);

    // The second tab shows its own page and mirrors the indicator.
    ASSERT_TRUE(ui().tap(kPanel + "Tabs/Following"));
    EXPECT_FALSE(ui().isActive(kPanel + "List1"));
    EXPECT_TRUE(ui().isActive(kPanel + "List2"));
    EXPECT_EQ(ui().find(kPanel + "Tabs/Selector").transform().localScale.x, -1.f);
    ASSERT_TRUE(ui().tap(kPanel + "Tabs/Followers"));
    EXPECT_TRUE(ui().isActive(kPanel + "List1"));
    EXPECT_EQ(ui().find(kPanel + "Tabs/Selector").transform().localScale.x, 1.f);
}

TEST_F(FriendsPanelE2E, TheInvitationGoesThroughTheShareSheet) {
    const FullUserPayload ann = signUp("6672500110", "Ann");
    openMenu();
    ASSERT_TRUE(ui().tap(kBar + "2"));
    ui().frames(2);
    sim::SandboxShareSheet* sheet = app->shareSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->scriptChoice(std::nullopt);  // the first time the player cancels
    ASSERT_TRUE(ui().tap(kPanel + "ShareButton"));
    ASSERT_TRUE(ui().tap(kPanel + "ShareButton"));
    ASSERT_TRUE(ui().waitUntil([&] { return sheet->shared.size() == 2; }, 5));
    const std::string address = "https://zorvex.example/app/?invite=" + ann.referral_code;
    EXPECT_EQ(sheet->shared[0].result, ShareResult::Cancelled);
    EXPECT_EQ(sheet->shared[1].result, ShareResult::Completed);
    EXPECT_EQ(sheet->shared[1].target, "Messages");
    for (const auto& s : sheet->shared) {
        EXPECT_EQ(s.content.text, "Play now to try to win one of the Zorvex jackpots!");
        EXPECT_EQ(s.content.url, address);
    }
}

TEST_F(FriendsPanelE2E, TheBottomBarSwitchesPagesAndTheCircleScreenComesBackToIt) {
    signUp("6672500210", "Ann");
    openMenu();
    auto shown = [&] {
        std::string s;
        for (const char* p : {"Home", "Home/Jackpot", "Home/Leaderboards", "Home/SlotsOffset", "Contacts", "Account"})
            s += ui().isActive(kMenu + p) ? '1' : '0';
        return s;
    };
    // Home: the jackpots and the challenge row in its place on the page; no board.
    EXPECT_EQ(shown(), "110100");
    ASSERT_NE(home::ChallengeSlotsControl::instance, nullptr);
    EXPECT_EQ(home::ChallengeSlotsControl::instance->node().parent()->path(), kMenu + "Home/SlotsOffset");
    struct Case {
        int tab;
        std::string shown;
    };
    // The boards take the page's place below the bonus zones; the row leaves with the jackpots.
    const Case cases[] = {{1, "101000"}, {2, "000010"}, {3, "000001"}, {0, "110100"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(ui().tap(kBar + std::to_string(c.tab))) << ui().lastError();
        ui().frames(2);
        EXPECT_EQ(shown(), c.shown) << "tab " << c.tab;
    }
    EXPECT_EQ(home::ChallengeSlotsControl::instance->node().parent()->path(), kMenu + "Home/SlotsOffset");

    // The account page opens the circle screen; back closes it onto the same page.
    ASSERT_TRUE(ui().tap(kBar + "3"));
    ui().frames(2);
    ASSERT_TRUE(ui().tap(kMenu + "Account/CircleButton")) << ui().lastError();
    ui().advance(3);
    ASSERT_TRUE(home::CircleScreenControl::IsVisible());
    ui().pressBack();
    ui().advance(1);
    EXPECT_FALSE(home::CircleScreenControl::IsVisible());
    EXPECT_EQ(shown(), "000001");
    EXPECT_FALSE(board::TopDialog().has_value()) << "the back key closed the circle, not the menu";
}

}  // namespace
}  // namespace zorvex::e2e
