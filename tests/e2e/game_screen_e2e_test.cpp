// The game screen played end to end: the launcher brings up the game as the zorvex program
// does (the reference server on loopback in local mode, SQLite preferences, real HTTP), and the
// scripted player taps through it like a person.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/onboard/modal_manager.h"
#include "app/onboard/phone_login_modal.h"
#include "app/settings/app_settings.h"
#include "app/startup/splash.h"
#include "app/settings/app_settings.h"
#include "app/sound/sound_manager.h"
#include "e2e_fixture.h"
#include "game/session/game.h"
#include "game/summary/new_game_over_control.h"
#include "game/views/big_block_control.h"
#include "game/views/bonus_zone_control.h"
#include "net/connection/connection.h"
#include "platform/log.h"
#include "platform/sim/audio/recording_audio.h"
#include "platform/sim/browser/headless_browser.h"
#include "platform/sqlite/sqlite_preferences.h"
#include "server/accounts/code_sender.h"
#include "server/main/game_server.h"
#include "server/core/services.h"

namespace zorvex::e2e {
namespace {

using board::BoardControl;
using board::BoardPlayer;
using board::TopDialog;
namespace paths = board::paths;

class GameScreenE2E : public ::testing::Test {
protected:
    void TearDown() override { AppSettings::SetOverrides({}); }

    static BoardPlayer::Options rounds(int n) {
        BoardPlayer::Options o;
        o.rounds = n;
        return o;
    }
    static bool played(launcher::Launcher& app, Clip clip) {
        const AudioAssetPtr asset = SoundManager::instance ? SoundManager::instance->assetFor(clip) : nullptr;
        if (!asset || !app.recordedSound()) return false;
        const auto& all = app.recordedSound()->played();
        return std::any_of(all.begin(), all.end(), [&](const PlayedSound& p) { return p.asset == asset->name(); });
    }
    static std::string summary(launcher::Launcher& app, const std::string& part) {
        return app.automation().text(std::string(paths::SUMMARY) + "/Panel/" + part);
    }
    // Signs in (confirming the code) until the first round is ready to spin.
    static void signIn(launcher::Launcher& app) {
        BoardPlayer player(app.automation(), rounds(1));
        const double end = app.clock().time() + 120;
        while (!RoundReady() && app.clock().time() < end) {
            player.step();
            app.automation().frame();
        }
        ASSERT_TRUE(RoundReady());
    }

    // Signs in, spins the round's first number and puts it in slot 17; returns it.
    static int placeFirstNumber(launcher::Launcher& app) {
        signIn(app);
        scene::Automation& ui = app.automation();
        EXPECT_TRUE(ui.tap(paths::SPIN));
        EXPECT_TRUE(ui.waitUntil([] { return BoardControl::instance->currentNumber != 0; }, 30));
        PutAwaySpeedPlayOffer(ui);  // a first number ending in 33 brings its offer over the board
        EXPECT_TRUE(ui.tap(paths::Slot(16)));
        return BoardControl::instance->numberArray[16];
    }

    DataFolder data;
};

TEST_F(GameScreenE2E, SignsUpByPhoneAndPlaysARoundWithATakeBackToItsSummary) {
    LogCapture log;
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    ASSERT_NE(app->localServer(), nullptr) << "no --server: the game runs its own";
    EXPECT_EQ(app->serverUrl().rfind("http://127.0.0.1:", 0), 0u);

    BoardPlayer::Options o = rounds(1);
    o.takeBack = true;
    o.takeUndo = false;
    BoardPlayer player(app->automation(), o);
    Play(*app, player);
    ASSERT_TRUE(player.done());
    ASSERT_FALSE(player.failed()) << player.failure();
    EXPECT_TRUE(player.signedUp());
    EXPECT_EQ(player.takeBacks(), 1);

    // The phone was confirmed with the code from the outbox, and the key kept.
    const auto messages = app->localServer()->outbox()->messages();
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_TRUE(Game::payload().user);
    EXPECT_EQ(Game::payload().user->phone_number, messages[0].phone);
    EXPECT_EQ(Game::payload().user->phone_verified, "1");
    const std::string key = Game::settings().userKey;
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(Preferences::current().getString("user_key"), key);

    // The round ended with its summary on screen, matching the board.
    ASSERT_EQ(player.results().size(), 1u);
    const auto& result = player.results()[0];
    ASSERT_NE(BoardControl::instance, nullptr);
    EXPECT_TRUE(board::NewGameOverControl::Revealed());
    EXPECT_EQ(result.score, BoardControl::instance->score());
    EXPECT_GT(result.score, 0);
    // A fresh account's day total is this round's points (a bonus only from 15 slots on).
    const int today = std::stoi(std::string(summary(*app, "Rows/Today/Total")));
    if (result.score < 15) {
        EXPECT_EQ(today, result.score);
    } else {
        EXPECT_GE(today, result.score);
    }
    // Ascending from slot 1 to slot 33; a move per filled slot plus the placement taken back.
    std::vector<int> filled;
    for (int v : BoardControl::instance->numberArray)
        if (v > 0) filled.push_back(v);
    EXPECT_TRUE(std::is_sorted(filled.begin(), filled.end()));
    EXPECT_EQ(player.moves(), result.score + player.takeBacks());
    EXPECT_EQ(player.boardRow().find('.') == std::string::npos, result.won);
    if (!result.won) {
        // The server's neighbourhood on today's board: the new player alone, framed as such.
        const std::string entry = std::string(paths::SUMMARY) + "/Panel/Ranking/0";
        EXPECT_TRUE(app->automation().isActive(entry));
        EXPECT_FALSE(summary(*app, "Ranking/0/Portrait/Frame/Name").empty()) << "the name the board shows";
        EXPECT_EQ(summary(*app, "Ranking/0/Portrait/Title"), "#1");
        EXPECT_TRUE(app->automation().isActive(entry + "/Border"));
        EXPECT_FALSE(app->automation().isActive(std::string(paths::SUMMARY) + "/Panel/Ranking/1"));
    }

    EXPECT_TRUE(played(*app, Clip::Click));
    EXPECT_TRUE(played(*app, Clip::TileSelect));
    EXPECT_TRUE(played(*app, Clip::TileDeselect)) << "the take-back";
    EXPECT_TRUE(played(*app, Clip::TileSpin));
    EXPECT_TRUE(played(*app, result.won ? Clip::Win : Clip::GameOver));

    // Neither the code nor the key ever reaches the log.
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.text.find(messages[0].code), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(key), std::string::npos) << line.text;
    }
}

TEST_F(GameScreenE2E, ASecondLaunchKeepsTheAccountAndTheDayTotal) {
    int firstId = 0, firstTotal = 0;
    {
        auto app = StartGame(data);
        ASSERT_TRUE(app);
        BoardPlayer player(app->automation(), rounds(1));
        Play(*app, player);
        ASSERT_FALSE(player.failed()) << player.failure();
        ASSERT_EQ(player.results().size(), 1u);
        firstId = Game::payload().user->id;
        firstTotal = std::stoi(summary(*app, "Rows/Today/Total"));
    }
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    BoardPlayer player(app->automation(), rounds(1));
    Play(*app, player);
    ASSERT_FALSE(player.failed()) << player.failure();
    EXPECT_FALSE(player.signedUp()) << "the stored key signs in";
    EXPECT_TRUE(app->localServer()->outbox()->messages().empty());
    ASSERT_TRUE(Game::payload().user);
    EXPECT_EQ(Game::payload().user->id, firstId);
    ASSERT_EQ(player.results().size(), 1u);
    const int second = player.results()[0].score;
    const int total = std::stoi(summary(*app, "Rows/Today/Total"));
    if (second < 15) {
        EXPECT_EQ(total, firstTotal + second);
    } else {
        EXPECT_GE(total, firstTotal + second);
    }
}

// The game closed in the middle of a round: the next launch's first round closes that round on
// the server, where its points join today's total, and the summary's day total must say the same.
TEST_F(GameScreenE2E, ARoundLeftOpenOnTheLastLaunchCountsInTheNextSummarysDayTotal) {
    {
        auto app = StartGame(data);
        ASSERT_TRUE(app);
        // Numbers 20, 50, 80, ...: each fits the slot after the last one, and none ends in 33.
        app->localServer()->services().drawNumber = [](const std::string&, std::int64_t index) {
            return static_cast<int>(20 + 30 * index);
        };
        signIn(*app);
        scene::Automation& ui = app->automation();
        // Three tiles placed, and the fourth spin (which sends the third) answered.
        for (int slot = 0; slot < 4; ++slot) {
            ASSERT_TRUE(ui.waitUntil([&] { return ui.isInteractable(paths::SPIN); }, 30)) << "spin " << slot + 1;
            ASSERT_TRUE(ui.tap(paths::SPIN)) << ui.lastError();
            ASSERT_TRUE(ui.waitUntil([&] { return BoardControl::instance->currentNumber == 20 + 30 * slot; }, 30))
                << "spin " << slot + 1;
            if (slot < 3) {
                ASSERT_TRUE(ui.tap(paths::Slot(slot)));
            }
        }
        ASSERT_EQ(BoardControl::State(), board::GameState::Playing);
        const FullUserPayload before = InstallUserRecord(ui);
        EXPECT_EQ(before.stats && before.stats->today ? before.stats->today->score : 0, 0)
            << "what the next launch reads at start: the open round counts nothing yet";
    }  // closed with the round open
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    BoardPlayer::Options o = rounds(1);
    o.takeUndo = false;
    BoardPlayer player(app->automation(), o);
    Play(*app, player);
    ASSERT_TRUE(player.done());
    ASSERT_FALSE(player.failed()) << player.failure();
    ASSERT_EQ(player.results().size(), 1u);
    ASSERT_TRUE(board::NewGameOverControl::Revealed());
    std::string shown = summary(*app, "Rows/Today/Total");
    shown.erase(std::remove(shown.begin(), shown.end(), ','), shown.end());  // thousands separators
    const FullUserPayload record = InstallUserRecord(app->automation());
    ASSERT_TRUE(record.stats && record.stats->today);
    EXPECT_EQ(shown, std::to_string(record.stats->today->score)) << "the server's day total";
    const int round = player.results()[0].score;
    if (round < 15) {
        EXPECT_EQ(shown, std::to_string(3 + round)) << "the three tiles left open, then this round";
    }
}

// The window closed while the tile spins: the spin sound's player goes with the sound manager,
// and the board's teardown must not stop it after that.
TEST_F(GameScreenE2E, ClosingTheGameMidSpinEndsCleanly) {
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    signIn(*app);
    scene::Automation& ui = app->automation();
    ASSERT_TRUE(ui.waitUntil([&] { return ui.isInteractable(paths::SPIN); }, 30)) << ui.lastError();
    ASSERT_TRUE(ui.tap(paths::SPIN)) << ui.lastError();
    ui.frame();
    ASSERT_NE(board::BigBlockControl::instance, nullptr);
    ASSERT_NE(board::BigBlockControl::instance->spinSource, nullptr) << "the spin sound plays";
    app.reset();  // as the window's close does
    EXPECT_EQ(board::BigBlockControl::instance, nullptr);
}

TEST_F(GameScreenE2E, AWinWithAscendingNumbersShowsTheCelebrationAndTheSummary) {
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    // The server's test seam: numbers 20, 50, 80, ... so a board filled from slot 1 wins.
    app->localServer()->services().drawNumber = [](const std::string&, std::int64_t index) {
        return static_cast<int>(20 + 30 * index);
    };
    signIn(*app);
    scene::Automation& ui = app->automation();
    for (int slot = 0; slot < 33; ++slot) {
        ASSERT_TRUE(ui.waitUntil([&] { return ui.isInteractable(paths::SPIN); }, 30)) << "slot " << slot + 1;
        ASSERT_TRUE(ui.tap(paths::SPIN)) << "slot " << slot + 1 << ": " << ui.lastError();
        ASSERT_TRUE(ui.waitUntil([] { return BoardControl::instance->currentNumber != 0; }, 30));
        ASSERT_TRUE(ui.tap(paths::Slot(slot)));
        ASSERT_EQ(BoardControl::instance->numberArray[static_cast<std::size_t>(slot)], 20 + 30 * slot);
        PutAwaySpeedPlayOffer(ui);
        if (slot == 14) {
            // The 15th tile reaches the server's first bonus zone.
            ASSERT_TRUE(ui.waitUntil([] { return board::BonusZoneControl::NotificationShowing(); }, 5));
            EXPECT_EQ(board::BonusZoneControl::NotificationTitle(), "You reached the Double Zone");
            EXPECT_EQ(ui.text(paths::ROOT + std::string("/ZoneArea/Zones/BigZone/Value")), "30");
            ui.advance(0.4);
            EXPECT_TRUE(played(*app, Clip::Notification));
        }
    }
    // The 33rd tile spins by itself; the server answers with the win.
    ASSERT_TRUE(ui.waitUntil([&] { return ui.isActive(paths::WIN); }, 30));
    EXPECT_TRUE(played(*app, Clip::Win));
    EXPECT_FALSE(board::NewGameOverControl::Showing()) << "the summary waits for the claim page";
    ui.advance(1.5);
    // A tap opens the claim page in the headless browser; the key stays out of the page and the log.
    LogCapture log;
    ASSERT_TRUE(ui.tapAt(ui.find(paths::WIN).worldRect().center()));
    sim::HeadlessBrowser* browser = app->headlessBrowser();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(ui.waitUntil([&] { return !browser->loading() && browser->page().status != 0; }, 30));
    EXPECT_EQ(browser->page().status, 200) << browser->page().body;
    EXPECT_NE(browser->page().body.find("Claim your prize"), std::string::npos) << browser->page().body;
    const std::string key = Game::settings().userKey;
    EXPECT_EQ(browser->page().url.find(key), std::string::npos);
    EXPECT_TRUE(log.containsText("-------------OPEN URL "));
    for (const auto& line : log.lines()) EXPECT_EQ(line.text.find(key), std::string::npos) << line.text;
    EXPECT_FALSE(board::NewGameOverControl::Showing());
    // The claim is sent; the page's message closes the browser and the summary follows.
    ASSERT_TRUE(browser->submitForm({{"paypal_email", "w@example.com"}, {"first_name", "Wyn"}, {"last_name", "Ner"}}));
    ASSERT_TRUE(ui.waitUntil([] { return board::NewGameOverControl::Revealed(); }, 30));
    EXPECT_FALSE(browser->isOpen());
    EXPECT_TRUE(ui.isActive(std::string(paths::SUMMARY) + "/Panel/Banners/Victory"));
    EXPECT_EQ(summary(*app, "Rows/Score/Value"), "33");
}

TEST_F(GameScreenE2E, HintsAndHighlightsFollowTheSettings) {
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    const int first = placeFirstNumber(*app);
    scene::Automation& ui = app->automation();
    ASSERT_TRUE(ui.tap(paths::SPIN));
    ASSERT_TRUE(ui.waitUntil([] { return !BoardControl::IsGenerating(); }, 30));
    if (BoardControl::State() != board::GameState::Playing) GTEST_SKIP() << "the second number ended the round";
    PutAwaySpeedPlayOffer(ui);  // a number ending in 33 brings its offer over the board
    const int second = BoardControl::instance->currentNumber;
    const int legal = second >= first ? 24 : 8, illegal = second >= first ? 0 : 32;

    // A new installation: both aids off. The legal slots glow only once highlights are on.
    EXPECT_FALSE(ui.isActive(paths::Slot(legal) + "/Highlight"));
    EXPECT_FALSE(ui.isActive(paths::Slot(legal) + "/Value")) << "no hint on an empty slot";
    ASSERT_TRUE(ui.tap(paths::HIGHLIGHTS));
    EXPECT_TRUE(ui.isActive(paths::Slot(legal) + "/Highlight"));
    EXPECT_FALSE(ui.isActive(paths::Slot(illegal) + "/Highlight"));
    EXPECT_EQ(Preferences::current().getString("highlighting_on"), "true");
    // Hints: every empty slot shows its suggested number, the dynamic ladder by default.
    ASSERT_TRUE(ui.tap(paths::HINTS));
    EXPECT_TRUE(ui.isActive(paths::Slot(illegal) + "/Value"));
    EXPECT_EQ(ui.text(paths::Slot(16) + "/Value"), std::to_string(first));
    EXPECT_EQ(ui.text(paths::Slot(0) + "/Value"), std::to_string(first > 1 ? 1 : first));
    EXPECT_EQ(Preferences::current().getInt("suggestions"), BoardControl::SUGGESTION_ON | BoardControl::SUGGESTION_DYNAMIC);
    // Off again: the glow goes, the placed number stays.
    ASSERT_TRUE(ui.tap(paths::HIGHLIGHTS));
    ASSERT_TRUE(ui.tap(paths::HINTS));
    EXPECT_FALSE(ui.isActive(paths::Slot(legal) + "/Highlight"));
    EXPECT_FALSE(ui.isActive(paths::Slot(illegal) + "/Value"));
    EXPECT_TRUE(ui.isActive(paths::Slot(16) + "/Value"));
    EXPECT_EQ(Preferences::current().getString("highlighting_on"), "false");
}

TEST_F(GameScreenE2E, OnlyLegalSlotsTakeTheNumberAndThePlacedTileCanMoveOrComeBack) {
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    signIn(*app);
    scene::Automation& ui = app->automation();
    BoardControl& board = *BoardControl::instance;

    ASSERT_TRUE(ui.tap(paths::SPIN));
    ASSERT_TRUE(ui.waitUntil([&] { return board.currentNumber != 0; }, 30));
    const int first = board.currentNumber;
    PutAwaySpeedPlayOffer(ui);  // a number ending in 33 brings the speed play offer over the board
    EXPECT_FALSE(ui.isInteractable(paths::SPIN)) << "spinning before the tile is placed is refused";
    ASSERT_TRUE(ui.tap(paths::Slot(16)));
    EXPECT_EQ(board.numberArray[16], first);
    EXPECT_TRUE(ui.isInteractable(paths::SPIN));
    ASSERT_TRUE(ui.tap(paths::SPIN));
    ASSERT_TRUE(ui.waitUntil([] { return !BoardControl::IsGenerating(); }, 30));
    if (BoardControl::State() != board::GameState::Playing) GTEST_SKIP() << "the second number ended the round";
    PutAwaySpeedPlayOffer(ui);
    const int second = board.currentNumber;

    // Illegal: the filled slot, and an empty slot on the wrong side of the first number. The
    // tap is refused visibly and audibly and changes nothing.
    std::vector<int> illegal{16};
    if (second > first) illegal.push_back(0);
    if (second < first) illegal.push_back(32);
    for (int slot : illegal) {
        app->recordedSound()->clearPlayed();
        const auto before = board.numberArray;
        ASSERT_TRUE(ui.tap(paths::Slot(slot))) << ui.lastError();
        EXPECT_EQ(board.numberArray, before) << "slot " << slot;
        EXPECT_EQ(board.currentNumber, second);
        EXPECT_TRUE(played(*app, Clip::TileDeselect)) << "slot " << slot;
    }
    // Legal: it takes the number, the tile moves to another legal slot, and comes back off.
    const int target = second >= first ? 24 : 8;
    const int other = second >= first ? 25 : 7;
    app->recordedSound()->clearPlayed();
    ASSERT_TRUE(ui.tap(paths::Slot(target)));
    EXPECT_TRUE(played(*app, Clip::TileSelect));
    EXPECT_EQ(board.numberArray[static_cast<std::size_t>(target)], second);
    EXPECT_EQ(ui.text(paths::TILE_SLOT), std::to_string(target + 1));
    ASSERT_TRUE(ui.tap(paths::Slot(other)));
    EXPECT_EQ(board.numberArray[static_cast<std::size_t>(target)], -1);
    EXPECT_EQ(board.numberArray[static_cast<std::size_t>(other)], second);
    EXPECT_EQ(board.score(), 2);
    ASSERT_TRUE(ui.tap(paths::Slot(other)));
    EXPECT_EQ(board.numberArray[static_cast<std::size_t>(other)], -1) << "taken back";
    EXPECT_EQ(board.score(), 1);
    EXPECT_EQ(ui.text(paths::TILE_SLOT), "?");
    EXPECT_FALSE(ui.isInteractable(paths::SPIN)) << "place it first";
    EXPECT_EQ(ui.text(paths::SPIN_LABEL), "PLACE YOUR TILE");
}

TEST_F(GameScreenE2E, AnExpiredKeySignsUpAgain) {
    {
        // A key the server never gave out, as after a sign-in on another device.
        auto prefs = SqlitePreferences::open(data.path() / SqlitePreferences::kFileName);
        ASSERT_TRUE(prefs);
        prefs->setString("user_key", std::string(32, 'a'));
        prefs->save();
    }
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    std::vector<std::string> lines;
    BoardPlayer::Options o = rounds(1);
    o.print = [&](const std::string& line) { lines.push_back(line); };
    BoardPlayer player(app->automation(), o);
    Play(*app, player);
    ASSERT_FALSE(player.failed()) << player.failure();
    EXPECT_TRUE(player.signedUp());
    ASSERT_EQ(player.results().size(), 1u);
    EXPECT_NE(Game::settings().userKey, std::string(32, 'a'));
    const bool toldExpired = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("session has expired") != std::string::npos;
    });
    EXPECT_TRUE(toldExpired) << "the player is told before signing up again";
}

TEST_F(GameScreenE2E, AnUnreachableServerShowsTheErrorAndRetries) {
    // Port 1 on loopback: nothing listens there.
    auto app = StartGame(data, {"--server", "http://127.0.0.1:1/"});
    ASSERT_TRUE(app);
    EXPECT_EQ(app->localServer(), nullptr);
    scene::Automation& ui = app->automation();
    // No key: nothing is asked of the server until the player signs in.
    const std::string getStarted = "SplashCanvas/PlayGroup/GetStarted";
    ASSERT_TRUE(ui.waitUntil([&] { return ui.findOptional(getStarted) && ui.isActive(getStarted); }, 30));
    EXPECT_FALSE(TopDialog().has_value());
    ASSERT_TRUE(ui.tap(getStarted));
    auto modal = [] {
        ModalManager* m = ModalManager::instance;
        return m && !m->queue().empty() && m->queue()[0]->obj ? m->queue()[0]->obj->getComponent<PhoneLoginModal>() : nullptr;
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_TRUE(ui.waitUntil([&] { return modal() != nullptr; }, 5));
        PhoneLoginModal* m = modal();
        if (!m->view1Active) m->BackButton();  // from the code view back to the number
        for (int i = 0; i < 10; ++i) m->KeyPad(5);
        m->NextButton();
        ASSERT_TRUE(ui.waitUntil([] { return TopDialog().has_value(); }, 30));
        auto dialog = TopDialog();
        EXPECT_EQ(dialog->title, "Error");
        EXPECT_NE(dialog->message.find("Could not connect to the server."), std::string::npos) << dialog->message;
        ASSERT_EQ(dialog->buttons.size(), 2u);
        EXPECT_EQ(dialog->buttons[0].label, "Help");
        EXPECT_EQ(dialog->buttons[1].label, "Okay");
        // Put away (the phone sign-up after the failed sign-in may have said so too).
        for (int i = 0; i < 3 && TopDialog(); ++i) {
            ui.advance(0.6);
            ASSERT_TRUE(ui.tapAt(TopDialog()->buttons.back().node->worldRect().center()));
            ui.advance(0.6);
        }
        ASSERT_FALSE(TopDialog().has_value());
    }
    EXPECT_TRUE(startup::Splash::IsVisible());
    EXPECT_TRUE(Game::settings().userKey.empty());
    AppSettings::SetOverrides(SettingsOverrides{});
}

TEST_F(GameScreenE2E, AServerThatDiesMidRoundLeavesTheRoundToRetry) {
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    const int placed = placeFirstNumber(*app);
    scene::Automation& ui = app->automation();
    app->localServer()->stop();
    ASSERT_TRUE(ui.tap(paths::SPIN));
    ASSERT_TRUE(ui.waitUntil([] { return TopDialog() && TopDialog()->title == "Sorry"; }, 30));
    EXPECT_NE(TopDialog()->message.find("problem with your connection"), std::string::npos) << TopDialog()->message;
    EXPECT_FALSE(BoardControl::IsGenerating());
    EXPECT_EQ(BoardControl::instance->numberArray[16], placed) << "the tile stays for the next try";
    EXPECT_EQ(BoardControl::State(), board::GameState::Playing);
    ui.advance(0.6);
    EXPECT_TRUE(ui.isInteractable(paths::SPIN));
}

}  // namespace
}  // namespace zorvex::e2e
