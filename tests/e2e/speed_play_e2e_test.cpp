// Speed play end to end against the reference server on loopback (its clock on the game's
// time, so its 33-second windows pass as the game sees them): the offer on a first number
// ending in 33 taken and counted down to its end dialog, skipped, the free speed play saved for
// later and begun from its button, a device clock hours off either way, and the jackpot banner.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/dialogs/popup_window.h"
#include "app/settings/app_settings.h"
#include "app/sound/sound_manager.h"
#include "e2e_fixture.h"
#include "game/speedplay/speed_play_control.h"
#include "game/views/jackpot_banner.h"
#include "platform/sim/audio/recording_audio.h"
#include "server/core/services.h"
#include "server/main/game_server.h"

namespace zorvex::e2e {
namespace {

using board::BoardControl;
using board::SpeedPlayControl;
using board::TopDialog;
namespace paths = board::paths;

constexpr const char* kCountdown = "GameCanvas/Gameplay/BigBlock/SpeedPlay";
constexpr const char* kTimer = "GameCanvas/Gameplay/BigBlock/SpeedPlay/Timer";
constexpr const char* kTimerMs = "GameCanvas/Gameplay/BigBlock/SpeedPlay/Timer/MS";
constexpr const char* kSpeedButton = "GameCanvas/Gameplay/Speed/Button";
constexpr const char* kBannerTitle = "GameCanvas/Gameplay/Playing/Jackpot/Title";
constexpr const char* kBannerValue = "GameCanvas/Gameplay/Playing/Jackpot/Value";

class SpeedPlayE2E : public ::testing::Test {
protected:
    void TearDown() override {
        app.reset();
        AppSettings::SetOverrides({});
    }

    // The game as zorvex starts it, its server dealing `deal(i)` as the i-th number of a game.
    void start(std::function<int(std::int64_t)> deal) {
        std::vector<std::string> args{"zorvex", "--headless", "--data", data.path().string()};
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        launcher::LaunchOptions o =
            launcher::ParseLaunchOptions(static_cast<int>(argv.size()), argv.data(), launcher::Program::Game);
        o.serverOnGameTime = true;
        app = std::make_unique<launcher::Launcher>(o, SourceAssets());
        ASSERT_TRUE(app->start()) << app->error();
        app->localServer()->services().drawNumber = [deal](const std::string&, std::int64_t i) { return deal(i); };
        app->scenes().loadScene(launcher::kStartScene);
        board::BoardPlayer player(ui(), {});
        const double end = now() + 120;
        while (!RoundReady() && now() < end) {
            player.step();
            ui().frame();
        }
        ASSERT_TRUE(RoundReady());
    }
    void spin() {
        ASSERT_TRUE(ui().waitUntil([&] { return ui().isInteractable(paths::SPIN); }, 15)) << "no spin to press";
        ASSERT_TRUE(ui().tap(paths::SPIN)) << ui().lastError();
        ASSERT_TRUE(ui().waitUntil([] { return !BoardControl::IsGenerating(); }, 30));
        ui().advance(0.1);
    }
    bool dialogUp(const std::string& title, double seconds = 10) {
        return ui().waitUntil([&] { return TopDialog() && TopDialog()->title == title; }, seconds);
    }
    // The dialog on top, once it has settled, with `button` pressed.
    board::VisibleDialog press(const std::string& title, const std::string& button) {
        EXPECT_TRUE(dialogUp(title)) << "no \"" << title << "\"" << (TopDialog() ? ", but \"" + TopDialog()->title + "\"" : "");
        ui().advance(0.6);
        std::optional<board::VisibleDialog> d = TopDialog();
        if (!d) return {};
        bool pressed = false;
        for (const auto& b : d->buttons)
            if (b.label == button) pressed = ui().tapAt(b.node->worldRect().center());
        EXPECT_TRUE(pressed) << "no button \"" << button << "\" on \"" << title << "\"";
        ui().advance(0.2);
        return *d;
    }
    static std::vector<std::string> labels(const board::VisibleDialog& d) {
        std::vector<std::string> out;
        for (const auto& b : d.buttons) out.push_back(b.label);
        return out;
    }
    void place(int slot) { ASSERT_TRUE(ui().tap(paths::Slot(slot))) << ui().lastError(); }
    bool played(Clip clip) const {
        const AudioAssetPtr asset = SoundManager::instance ? SoundManager::instance->assetFor(clip) : nullptr;
        if (!asset || !app->recordedSound()) return false;
        const auto& all = app->recordedSound()->played();
        return std::any_of(all.begin(), all.end(), [&](const PlayedSound& p) { return p.asset == asset->name(); });
    }
    bool running() { return BoardControl::instance->speedRunning && SpeedPlayControl::Remaining().has_value(); }
    double now() { return app->clock().time(); }
    scene::Automation& ui() { return app->automation(); }
    BoardControl& board() { return *BoardControl::instance; }

    DataFolder data;
    std::unique_ptr<launcher::Launcher> app;
};

TEST_F(SpeedPlayE2E, TheOfferOnAFirstNumberEndingIn33RunsItsWindowToTheEndDialog) {
    // 133 comes with the new game; 50 and 60 then fit nowhere, 700 fits.
    start([](std::int64_t i) { return std::vector<int>{133, 50, 60, 700, 800, 900}[static_cast<std::size_t>(std::min<std::int64_t>(i, 5))]; });
    spin();
    ASSERT_EQ(board().currentNumber, 133);
    ASSERT_TRUE(dialogUp(SpeedPlayControl::TITLE));
    EXPECT_TRUE(played(Clip::SpeedPlayAlert));
    const board::VisibleDialog offer = press(SpeedPlayControl::TITLE, SpeedPlayControl::BEGIN);
    EXPECT_EQ(labels(offer), (std::vector<std::string>{"BEGIN SPEED PLAY", "SKIP"}));
    EXPECT_NE(offer.message.find("You spun a tile ending in 33!"), std::string::npos) << offer.message;
    EXPECT_NE(offer.message.find("Instant 33 Jackpot"), std::string::npos) << "the first offer warns";

    ASSERT_TRUE(ui().waitUntil([&] { return running(); }, 15));
    const double began = now();
    EXPECT_TRUE(board().speedUsed);
    EXPECT_FALSE(PopupWindow::IsVisible()) << "the backdrop is gone once the window runs";
    ui().advance(0.5);
    EXPECT_TRUE(ui().isActive(kCountdown));
    const std::string whole = ui().text(kTimer), hundredths = ui().text(kTimerMs);
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(whole.back(), '.');
    const int seconds = std::stoi(whole);
    EXPECT_GE(seconds, 31);
    EXPECT_LE(seconds, 33);
    EXPECT_EQ(hundredths.size(), 2u);

    // Numbers that fit nowhere only mean spinning again while the window runs.
    place(0);
    for (int expected : {50, 60}) {
        spin();
        EXPECT_EQ(board().currentNumber, expected);
        EXPECT_EQ(BoardControl::State(), board::GameState::Playing);
        EXPECT_EQ(ui().text(paths::TILE_SLOT), "x");
        EXPECT_TRUE(ui().isInteractable(paths::SPIN)) << "spin again";
        EXPECT_FALSE(TopDialog()) << "no undo offer during a speed play";
    }
    spin();
    EXPECT_EQ(board().currentNumber, 700);
    place(20);

    // The window closes when the server's does: 33 s after it began.
    ASSERT_TRUE(dialogUp(SpeedPlayControl::END_TITLE, 40));
    EXPECT_NEAR(now() - began, 33.0, 1.0);
    EXPECT_FALSE(board().speedRunning);
    EXPECT_TRUE(played(Clip::SpeedPlayEnd));
    const board::VisibleDialog end = press(SpeedPlayControl::END_TITLE, SpeedPlayControl::CONTINUE);
    EXPECT_EQ(labels(end), (std::vector<std::string>{"CONTINUE ROUND"}));
    ui().advance(1.0);
    EXPECT_FALSE(ui().isActive(kCountdown)) << "the countdown fades away";
    EXPECT_FALSE(SpeedPlayControl::ButtonShowing()) << "no free speed play is pending";
    EXPECT_TRUE(ui().isInteractable(paths::SPIN));
}

TEST_F(SpeedPlayE2E, SkippedOfferAndAFreeSpeedPlaySavedForLaterBegunFromItsButton) {
    // 133 first, 533 as the 11th number, ascending otherwise.
    start([](std::int64_t i) { return i == 10 ? 533 : static_cast<int>(133 + 37 * i); });
    LogCapture log;
    spin();
    press(SpeedPlayControl::TITLE, SpeedPlayControl::SKIP);
    ui().advance(0.5);
    EXPECT_FALSE(board().speedUsed);
    EXPECT_FALSE(SpeedPlayControl::Remaining());
    EXPECT_FALSE(log.containsText("speed play end time")) << "a skipped offer asks the server nothing";

    // The 9th placement earns the free speed play; placing the 10th tile offers it.
    place(0);
    for (int slot = 1; slot < 9; ++slot) {
        spin();
        place(slot);
    }
    spin();
    EXPECT_TRUE(board().freeSpeedPlay);
    EXPECT_EQ(board().freeSpeedPlayAtScore, 10);
    EXPECT_FALSE(TopDialog()) << "offered once the 10th tile is placed, not before";
    place(9);
    const board::VisibleDialog free = press(SpeedPlayControl::TITLE, SpeedPlayControl::SAVE);
    EXPECT_EQ(labels(free), (std::vector<std::string>{"BEGIN SPEED PLAY", "SAVE FOR LATER"}));
    EXPECT_NE(free.message.find("earned a SPEED PLAY!"), std::string::npos) << free.message;
    EXPECT_NE(free.message.find("Instant 33 Jackpot"), std::string::npos);
    ui().advance(0.3);
    EXPECT_TRUE(SpeedPlayControl::ButtonShowing());

    // Taking the tile back takes the button away; placing it again offers it again.
    place(9);
    EXPECT_FALSE(SpeedPlayControl::ButtonShowing());
    place(9);
    press(SpeedPlayControl::TITLE, SpeedPlayControl::SAVE);
    ui().advance(0.3);
    EXPECT_TRUE(SpeedPlayControl::ButtonShowing());

    // A tile ending in 33 now: its window is taken first, and the saved one survives it.
    spin();
    ASSERT_EQ(board().currentNumber, 533);
    press(SpeedPlayControl::TITLE, SpeedPlayControl::BEGIN);
    ASSERT_TRUE(ui().waitUntil([&] { return running(); }, 15));
    EXPECT_FALSE(SpeedPlayControl::ButtonShowing());
    EXPECT_TRUE(board().freeSpeedPlay) << "still pending";
    place(10);
    ASSERT_TRUE(dialogUp(SpeedPlayControl::END_TITLE, 40));
    press(SpeedPlayControl::END_TITLE, SpeedPlayControl::CONTINUE);
    ui().advance(0.3);
    EXPECT_TRUE(SpeedPlayControl::ButtonShowing()) << "the end dialog gives the saved one back";

    // The button offers it, now without the warning: a speed play was used this round.
    ASSERT_TRUE(ui().tap(kSpeedButton));
    const board::VisibleDialog again = press(SpeedPlayControl::TITLE, SpeedPlayControl::BEGIN);
    EXPECT_EQ(again.message.find("Instant 33 Jackpot"), std::string::npos) << again.message;
    ASSERT_TRUE(ui().waitUntil([&] { return running(); }, 15));
    EXPECT_FALSE(board().freeSpeedPlay);
    EXPECT_FALSE(SpeedPlayControl::ButtonShowing());
    ASSERT_TRUE(dialogUp(SpeedPlayControl::END_TITLE, 40));
    press(SpeedPlayControl::END_TITLE, SpeedPlayControl::CONTINUE);
    ui().advance(0.3);
    EXPECT_FALSE(SpeedPlayControl::ButtonShowing()) << "nothing is left to save";
}

// The device's wall clock is hours or minutes off the server's, either way: each window starts
// at once, runs the server's 33 s, a number dealt in it is no new offer, and nothing is left
// blocking the screen.
TEST_F(SpeedPlayE2E, ASkewedDeviceClockGetsTheServersWindow) {
    // X33 (an offer) then X50, for X = 1 to 4.
    start([](std::int64_t i) { return static_cast<int>((i % 2 == 0 ? 133 : 150) + 100 * (i / 2)); });
    using std::chrono::minutes;
    auto& device = static_cast<SimClock&>(app->clock());
    int slot = 0;
    for (const minutes skew : {minutes(-180), minutes(-10), minutes(10), minutes(180)}) {
        SCOPED_TRACE("device clock off by " + std::to_string(skew.count()) + " min");
        device.setUtc(device.utcNow() + skew);
        spin();
        ASSERT_TRUE(dialogUp(SpeedPlayControl::TITLE)) << "the offer, on the server's clock";
        press(SpeedPlayControl::TITLE, SpeedPlayControl::BEGIN);
        const double asked = now();
        ASSERT_TRUE(ui().waitUntil([&] { return running(); }, 5));
        EXPECT_LT(now() - asked, 1.0) << "the start does not wait for the device's clock";
        EXPECT_FALSE(PopupWindow::IsVisible());
        EXPECT_NEAR(*SpeedPlayControl::Remaining(), 33.0, 1.2);
        const double began = now();
        place(slot++);
        spin();
        EXPECT_FALSE(TopDialog()) << "a running window's end is no offer";
        EXPECT_NEAR(*SpeedPlayControl::Remaining(), 33.0 - (now() - began), 1.2);
        place(slot++);
        ASSERT_TRUE(dialogUp(SpeedPlayControl::END_TITLE, 40));
        EXPECT_NEAR(now() - began, 33.0, 1.2);
        press(SpeedPlayControl::END_TITLE, SpeedPlayControl::CONTINUE);
        device.setUtc(device.utcNow() - skew);
    }
}

TEST_F(SpeedPlayE2E, TheJackpotBannerTakesTurnsBetweenTodaysPrizeAndTheJackpot) {
    start([](std::int64_t i) { return static_cast<int>(100 + 20 * i); });
    EXPECT_EQ(ui().text(kBannerTitle), "") << "empty until the round starts";
    spin();
    ui().advance(0.5);
    EXPECT_EQ(ui().text(kBannerTitle), board::JackpotBanner::DAILY_TITLE);
    EXPECT_EQ(ui().text(kBannerValue), "$25.00") << "the server's daily prize";
    ui().advance(8.5);
    EXPECT_EQ(ui().text(kBannerTitle), board::JackpotBanner::JACKPOT_TITLE);
    EXPECT_EQ(ui().text(kBannerValue), "$10,000.00");
    ui().advance(8.5);
    EXPECT_EQ(ui().text(kBannerTitle), board::JackpotBanner::DAILY_TITLE);
    // The info button opens the tutorial's page on the jackpot.
    ASSERT_TRUE(ui().tap(std::string(kBannerTitle) + "/Info")) << ui().lastError();
    ui().advance(0.5);
    EXPECT_TRUE(ui().isActive(paths::TUTORIAL_WINDOW));
    EXPECT_TRUE(tutorial::Tutorial::instance && tutorial::Tutorial::instance->currText == tutorial::Tutorial::TUTORIAL8_5);
}

}  // namespace
}  // namespace zorvex::e2e
