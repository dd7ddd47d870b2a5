// The wide layout end to end: a window wider than tall shows the menu and the board side by
// side (headless, standing for a 1600 x 900 monitor), the round is played there, the side
// buttons work, the tutorial dims the sides; a portrait window keeps the single screen.
#include <gtest/gtest.h>

#include "app/dialogs/popup_window.h"
#include "app/dialogs/tutorial_flag.h"
#include "app/settings/app_settings.h"
#include "app/settings_screen/settings_control.h"
#include "e2e_fixture.h"
#include "home/desktop/desktop.h"
#include "home/profile/profile_screen_control.h"
#include "platform/scene/scene_manager.h"

namespace zorvex::e2e {
namespace {

using board::BoardControl;
using home::Desktop;
namespace paths = board::paths;

std::unique_ptr<launcher::Launcher> Start(const DataFolder& data, int width, int height) {
    std::vector<std::string> args{"zorvex", "--headless", "--data", data.path().string()};
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    launcher::LaunchOptions o = launcher::ParseLaunchOptions(static_cast<int>(argv.size()), argv.data(), launcher::Program::Game);
    o.windowWidth = width;
    o.windowHeight = height;
    auto app = std::make_unique<launcher::Launcher>(o, SourceAssets());
    if (!app->start()) {
        ADD_FAILURE() << app->error();
        return nullptr;
    }
    app->scenes().loadScene(launcher::kStartScene);
    return app;
}

void SignIn(launcher::Launcher& app) {
    board::BoardPlayer player(app.automation(), {});
    const double end = app.clock().time() + 120;
    while (!RoundReady() && app.clock().time() < end) {
        player.step();
        app.automation().frame();
    }
}

class DesktopE2E : public ::testing::Test {
protected:
    void TearDown() override {
        TutorialFlag::SetStub(false);
        AppSettings::SetOverrides({});
    }
    DataFolder data;
};

TEST_F(DesktopE2E, AWideWindowShowsTheMenuAndTheBoardSideBySide) {
    auto app = Start(data, 1600, 900);
    ASSERT_TRUE(app);
    SignIn(*app);
    ASSERT_TRUE(RoundReady());
    scene::Automation& ui = app->automation();
    ASSERT_TRUE(ui.waitUntil([] { return Desktop::Placed(); }, 5));
    ui.advance(1.2);
    EXPECT_FALSE(ui.isActive("DesktopFade")) << "the fade lifts within a second";

    // The screen is the window's shape; the menu and the board stand in their places on it.
    const float screen = scene::screenWidth();
    EXPECT_NEAR(screen, 1920.f * 1600 / 900, 0.5);
    const scene::Rect menu = ui.find("MenuCanvas").worldRect(), game = ui.find("GameCanvas").worldRect();
    EXPECT_NEAR(menu.center().x / screen, 0.145 + 0.345 / 2, 0.01);
    EXPECT_NEAR(game.center().x / screen, 0.502 + 0.35 / 2, 0.01);
    EXPECT_LE(menu.xMax(), game.x) << "side by side, not overlapping";
    EXPECT_FALSE(ui.isActive("MenuCanvas/Menu/Home/Play")) << "the board is already there";

    // The round is played on the right-hand screen as anywhere.
    ASSERT_TRUE(ui.tap(paths::SPIN)) << ui.lastError();
    ASSERT_TRUE(ui.waitUntil([] { return BoardControl::instance->currentNumber != 0; }, 30));
    PutAwaySpeedPlayOffer(ui);
    ASSERT_TRUE(ui.tap(paths::Slot(16))) << ui.lastError();
    EXPECT_EQ(BoardControl::instance->score(), 1);

    // The side buttons: help, then the board's settings over the board.
    ASSERT_TRUE(ui.tap("DesktopCanvas/Buttons/Help")) << ui.lastError();
    ASSERT_TRUE(ui.waitUntil([] { return PopupWindow::IsVisible(); }, 5));
    PopupWindow::CloseAll();
    ASSERT_TRUE(ui.waitUntil([] { return !PopupWindow::IsVisible(); }, 5));
    ASSERT_TRUE(ui.tap("DesktopCanvas/Buttons/Settings")) << ui.lastError();
    ui.advance(0.5);
    EXPECT_TRUE(SettingsControl::IsVisible());
    if (SettingsControl::instance) SettingsControl::instance->Close();
    ui.advance(0.5);
    // The profile button opens the menu's profile screen, and shows only where the menu has one.
    if (home::ProfileScreenControl::instance) {
        ASSERT_TRUE(ui.tap("DesktopCanvas/Buttons/Profile")) << ui.lastError();
        ui.advance(0.5);
        EXPECT_TRUE(home::ProfileScreenControl::IsVisible());
    } else {
        EXPECT_FALSE(ui.isActive("DesktopCanvas/Buttons/Profile"));
    }

    // While the tutorial runs the sides are dimmed.
    EXPECT_FALSE(ui.isActive("DesktopCanvas/TutorialOverlay"));
    TutorialFlag::SetStub(true);
    ui.advance(0.1);
    EXPECT_TRUE(ui.isActive("DesktopCanvas/TutorialOverlay"));
    TutorialFlag::SetStub(false);
    ui.advance(0.1);
    EXPECT_FALSE(ui.isActive("DesktopCanvas/TutorialOverlay"));
}

TEST_F(DesktopE2E, APortraitWindowKeepsTheSingleScreen) {
    auto app = Start(data, 540, 960);
    ASSERT_TRUE(app);
    SignIn(*app);
    ASSERT_TRUE(RoundReady());
    EXPECT_EQ(Desktop::instance, nullptr);
    EXPECT_FLOAT_EQ(scene::screenWidth(), scene::kReferenceWidth);
    EXPECT_EQ(app->automation().find("GameCanvas").worldRect(), (scene::Rect{0, 0, scene::kReferenceWidth, scene::kReferenceHeight}));
}

}  // namespace
}  // namespace zorvex::e2e
