// The circle screen against the reference server the game runs itself: the signed-in player's
// friends, followed players and followers from the server's record, a level opened from its tab,
// one group open at a time, and the back key, driven through the automation API.
#include <gtest/gtest.h>

#include "e2e_fixture.h"
#include "game/session/game.h"
#include "home/circle/accordion_control.h"
#include "home/circle/circle_screen_control.h"
#include "home/top_panel/top_panel_control.h"
#include "net/connection/connection.h"
#include "platform/scene/layout_file.h"
#include "server/accounts/code_sender.h"
#include "server/main/game_server.h"

namespace zorvex::e2e {
namespace {

using home::AccordionControl;
using home::CircleScreenControl;

constexpr const char* SCREEN = "MenuCanvas/CircleScreen";

class CircleE2E : public ::testing::Test {
protected:
    void SetUp() override {
        app = StartGameWithoutScene(data);
        ASSERT_TRUE(app);
    }
    void TearDown() override { app.reset(); }
    scene::Automation& ui() { return app->automation(); }

    template <class Start>
    ConnectionResponse call(Start start) {
        return Call(ui(), start);
    }
    // A confirmed phone account with a chosen name, signed in; its record.
    FullUserPayload signUp(const std::string& phone, const std::string& name) { return SignUpPlayer(*app, phone, name); }
    FullUserPayload installRecord() { return InstallUserRecord(ui()); }
    void openMenu() {
        scene::Node& canvas = app->scenes().createScene("Menu").createRoot("MenuCanvas");
        canvas.addComponent<scene::Canvas>();
        ASSERT_NE(scene::Resources::instantiate(home::TopPanelControl::kPrefab, &canvas), nullptr);
        ASSERT_NE(scene::Resources::instantiate(CircleScreenControl::kPrefab, &canvas), nullptr);
        ui().frames(3);
        ASSERT_NE(CircleScreenControl::instance, nullptr);
    }
    static std::string group(int g) { return std::string(SCREEN) + "/Accordion/Viewport/Content/Group" + std::to_string(g); }
    std::string text(const std::string& path) { return ui().text(path); }
    bool open(int g) { return AccordionControl::instance->list[static_cast<std::size_t>(g)]->IsOpen(); }

    DataFolder data;
    std::unique_ptr<launcher::Launcher> app;
};

TEST_F(CircleE2E, ListsThePlayersFriendsFollowedAndFollowersFromTheServer) {
    const FullUserPayload ann = signUp("6672400010", "Ann");
    const std::string annKey = Game::settings().userKey;
    // Boris follows Ann; Ann follows Cyril; Boris is Ann's friend by his code.
    const FullUserPayload bo = signUp("6672400020", "Boris");
    call([&](auto cb) { Connection::Follow(ann.id, cb); });
    const FullUserPayload cy = signUp("6672400030", "Cyril");
    Game::settings().userKey = annKey;
    ASSERT_NE(call([&](auto cb) { Connection::AddFriend(bo.referral_code, cb); }).dataAs<LeaderboardEntryPayload>(), nullptr);
    call([&](auto cb) { Connection::Follow(cy.id, cb); });
    ASSERT_EQ(installRecord().id, ann.id);
    openMenu();

    EXPECT_FALSE(CircleScreenControl::IsVisible());
    CircleScreenControl::ShowCircle(0);
    ui().advance(3);
    ASSERT_TRUE(CircleScreenControl::IsVisible());
    struct Level {
        std::string count, name;
    };
    const Level levels[] = {{"+1", "Boris"}, {"+1", "Cyril"}, {"+1", "Boris"}};
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(text(group(g) + "/Header/Count"), levels[g].count) << "level " << g + 1;
        EXPECT_EQ(text(group(g) + "/Content/List/Row1/Name"), levels[g].name) << "level " << g + 1;
    }
    EXPECT_TRUE(open(0));
    EXPECT_TRUE(ui().isActive(group(0) + "/Content/List/Row1"));

    // The level tabs switch the open group; a header tap opens its own.
    ASSERT_TRUE(ui().tap(std::string(SCREEN) + "/Tabs/Tab2"));
    ui().advance(3);
    EXPECT_TRUE(open(2));
    EXPECT_FALSE(open(0));
    ASSERT_TRUE(ui().tap(std::string(SCREEN) + "/Tabs/Tab0"));
    ui().advance(3);
    ASSERT_TRUE(ui().tap(group(1) + "/Header"));
    ui().frames(2);
    EXPECT_TRUE(open(1));
    EXPECT_FALSE(open(0));
    EXPECT_FALSE(open(2));

    // Someone new follows Ann: the next opening shows the server's fresh record.
    const std::string key = Game::settings().userKey;
    signUp("6672400040", "Dina");
    call([&](auto cb) { Connection::Follow(ann.id, cb); });
    Game::settings().userKey = key;
    installRecord();
    // Back closes the screen and nothing else: the menu's exit question stays away.
    ui().pressBack();
    ui().frames(3);
    EXPECT_FALSE(CircleScreenControl::IsVisible());
    EXPECT_FALSE(board::TopDialog().has_value());
    CircleScreenControl::ShowCircle(2);
    ui().advance(3);
    EXPECT_EQ(text(group(2) + "/Header/Count"), "+2");
}

}  // namespace
}  // namespace zorvex::e2e
