// The first game on a device: the tutorial round, played through the screen as a new player
// would (taps, the settings panel, the undo lesson, the help dialog), skipped at several steps,
// played again from help, and not shown again once done.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/dialogs/popup_window.h"
#include "app/settings/app_settings.h"
#include "app/settings/preference_keys.h"
#include "e2e_fixture.h"
#include "game/board/block_control.h"
#include "game/session/game.h"
#include "game/tutorial/tutorial.h"
#include "platform/preferences.h"

namespace zorvex::e2e {
namespace {

using board::BoardControl;
using board::BoardPlayer;
using board::GameState;
using board::TopDialog;
using tutorial::Tutorial;
namespace paths = board::paths;

constexpr scene::Vec2 kAnywhere{540, 1780};  // the header: under the backdrop, far from the window's buttons
const std::string kHelpButtons = "PopupCanvas/PopupWindow/window/Content/Frame/Buttons/";

class TutorialE2E : public ::testing::Test {
protected:
    // The board's settings live for the process: each test starts from a new device's.
    void SetUp() override { BoardControl::ForgetSettings(); }
    void TearDown() override {
        AppSettings::SetOverrides({});
        BoardControl::ForgetSettings();
    }

    // Signs up on a fresh device until the tutorial round has begun (nothing tapped in it).
    std::unique_ptr<launcher::Launcher> startOnFreshDevice() {
        auto app = StartGame(data);
        if (!app) return nullptr;
        BoardPlayer::Options o;
        o.skipTutorial = false;
        BoardPlayer player(app->automation(), o);
        const double end = app->clock().time() + 120;
        while (!Tutorial::IsActive() && app->clock().time() < end) {
            player.step();
            app->automation().frame();
        }
        EXPECT_TRUE(Tutorial::IsActive()) << "a fresh device starts with the tutorial";
        EXPECT_TRUE(app->automation().waitUntil([] { return Tutorial::Index() == 1; }, 10));
        return app;
    }

    static int step() { return Tutorial::Index(); }
    static std::string message(scene::Automation& ui) { return ui.text(paths::TUTORIAL_MESSAGE); }

    // Waits out the half second a new step ignores taps, then taps away from the buttons.
    static void tapToContinue(scene::Automation& ui) {
        ui.advance(0.6);
        ASSERT_TRUE(ui.isActive(paths::TUTORIAL_CONTINUE)) << "step " << step() << " asks for no tap";
        ui.tapAt(kAnywhere);
        ui.advance(0.1);
    }
    static void spin(scene::Automation& ui) {
        ASSERT_TRUE(ui.waitUntil([&] { return ui.isInteractable(paths::SPIN); }, 10)) << "step " << step();
        ASSERT_TRUE(ui.tap(paths::SPIN)) << ui.lastError();
        ASSERT_TRUE(ui.waitUntil([] { return !BoardControl::IsGenerating(); }, 10));
        ui.advance(0.2);
    }
    // Places the waiting number in the middle of its legal slots, by tapping the slot.
    static void place(scene::Automation& ui) {
        BoardPlayer eyes(ui, {});
        const int number = eyes.waitingNumber();
        ASSERT_GT(number, 0);
        std::array<int, rules::SLOT_COUNT> slots{};
        const int n = rules::legalSlots(eyes.board(), number, slots);
        ASSERT_GT(n, 0) << number << " fits nowhere on " << eyes.boardRow();
        ASSERT_TRUE(ui.tap(paths::Slot(slots[static_cast<std::size_t>(n / 2)]))) << ui.lastError();
        ui.advance(0.2);
    }
    static void pressDialogButton(scene::Automation& ui, const std::string& prefix) {
        ASSERT_TRUE(ui.waitUntil([] { return TopDialog().has_value(); }, 10)) << "no dialog for " << prefix;
        ui.advance(0.5);
        const std::optional<board::VisibleDialog> d = TopDialog();
        ASSERT_TRUE(d);
        for (const auto& b : d->buttons)
            if (b.label.rfind(prefix, 0) == 0) {
                ASSERT_TRUE(ui.tapAt(b.node->worldRect().center()));
                ui.advance(0.3);
                return;
            }
        FAIL() << "no button \"" << prefix << "\" on \"" << d->title << "\"";
    }
    // Skips from the window's close button (or the back key where the step has none).
    static void skip(scene::Automation& ui) {
        ui.advance(0.6);
        if (ui.isActive(paths::TUTORIAL_CLOSE) && ui.isActive(paths::TUTORIAL_WINDOW)) ASSERT_TRUE(ui.tap(paths::TUTORIAL_CLOSE));
        else ui.pressBack();
        ASSERT_TRUE(ui.waitUntil([] { return TopDialog() && TopDialog()->title == Tutorial::SKIP_TITLE; }, 10)) << "step " << step();
        pressDialogButton(ui, "Yes");
        ASSERT_TRUE(ui.waitUntil(RoundReady, 30)) << "a real round follows";
    }
    static bool highlighted(int slot) {
        return BoardControl::instance->blocks[static_cast<std::size_t>(slot)]->blockState == board::BlockState::Highlighted;
    }

    DataFolder data;
};

TEST_F(TutorialE2E, IsPlayedStepByStepToItsEndAndARealRoundFollows) {
    auto app = startOnFreshDevice();
    ASSERT_TRUE(app);
    scene::Automation& ui = app->automation();
    Preferences& prefs = Preferences::current();
    const int gamesBefore = prefs.getInt(BoardControl::GLOBAL_GAME_COUNT, 0);

    // Step 1: the prepared board (slots 11 and 33), hints off and highlights on for the round.
    EXPECT_EQ(message(ui), Tutorial::TUTORIAL1_1);
    EXPECT_EQ(ui.text(std::string(paths::TUTORIAL_WINDOW) + "/Title"), Tutorial::WELCOME_TITLE);
    EXPECT_FALSE(prefs.hasKey(prefs::TUTORIAL));
    const rules::Board& b = BoardControl::instance->numberArray;
    EXPECT_GE(b[10], 320);
    EXPECT_LE(b[10], 329);
    EXPECT_GE(b[32], 940);
    EXPECT_LE(b[32], 968);
    EXPECT_FALSE(BoardControl::SuggestionEnabled());
    EXPECT_TRUE(BoardControl::HighlightsEnabled());
    EXPECT_FALSE(ui.isActive(paths::TUTORIAL_CONTINUE)) << "step 1 goes on with a spin, not a tap";
    ui.advance(0.6);
    ui.tapAt(kAnywhere);
    EXPECT_EQ(step(), 1);

    // Step 2 after the first spin: the number is below slot 11 and no slot is legal yet.
    spin(ui);
    ASSERT_EQ(step(), 2);
    const int first = BoardControl::instance->currentNumber;
    EXPECT_GE(first, 100);
    EXPECT_LE(first, 299);
    for (int i = 0; i < rules::SLOT_COUNT; ++i) EXPECT_FALSE(highlighted(i)) << "slot " << i + 1;
    ui.tapAt(kAnywhere);  // within half a second of the step: not read
    ui.frame();
    EXPECT_EQ(step(), 2);
    tapToContinue(ui);

    // Step 3 shows the legal range (slots 1 to 10); placing the tile goes on to step 4.
    ASSERT_EQ(step(), 3);
    EXPECT_TRUE(highlighted(0));
    EXPECT_TRUE(highlighted(9));
    EXPECT_FALSE(highlighted(11));
    place(ui);
    ASSERT_EQ(step(), 4);
    tapToContinue(ui);
    EXPECT_FALSE(ui.isActive(paths::TUTORIAL_WINDOW));

    // Step 6 after the second spin: hints go on, and that choice is stored.
    spin(ui);
    ASSERT_EQ(step(), 6);
    EXPECT_GE(BoardControl::instance->currentNumber, 800);
    EXPECT_LE(BoardControl::instance->currentNumber, 899);
    EXPECT_TRUE(BoardControl::SuggestionEnabled());
    EXPECT_EQ(prefs.getInt("suggestions", 0) & BoardControl::SUGGESTION_ON, BoardControl::SUGGESTION_ON);
    tapToContinue(ui);

    // Step 7 points at the settings button; opening and closing the panel goes on.
    ASSERT_EQ(step(), 7);
    ASSERT_TRUE(tutorial::TutorialHighlight::instance && tutorial::TutorialHighlight::instance->shown());
    ASSERT_TRUE(ui.tap(paths::SETTINGS)) << ui.lastError();
    ui.advance(0.3);
    EXPECT_FALSE(ui.isActive(paths::TUTORIAL_WINDOW)) << "the panel puts the window away";
    ASSERT_TRUE(ui.tap("SettingsScreen/SettingsCanvas/Frame/Close")) << ui.lastError();
    ui.advance(0.3);
    ASSERT_EQ(step(), 8);

    // The third number, then the fourth that fits nowhere: "Game Over?".
    place(ui);
    spin(ui);
    ASSERT_EQ(step(), 9);
    EXPECT_GE(BoardControl::instance->currentNumber, 350);
    EXPECT_LE(BoardControl::instance->currentNumber, 399);
    tapToContinue(ui);
    ASSERT_EQ(step(), 10);
    place(ui);
    spin(ui);
    ASSERT_EQ(step(), 11);
    EXPECT_GE(BoardControl::instance->currentNumber, 970);
    EXPECT_EQ(ui.text(std::string(paths::TUTORIAL_WINDOW) + "/Title"), Tutorial::GAME_OVER_TITLE);
    ASSERT_TRUE(ui.waitUntil([] { return BoardControl::State() == GameState::GameOver; }, 5));
    tapToContinue(ui);
    ASSERT_EQ(step(), 12);
    tapToContinue(ui);

    // The undo lesson, then the undo alert with only its undo button: the undo is made here.
    ASSERT_EQ(step(), 13);
    const int coins = Game::userUndos();
    ASSERT_TRUE(ui.waitUntil([] { return TopDialog().has_value(); }, 10));
    ui.advance(0.6);
    ui.tapAt({540, 960});  // the lesson's page goes on with a tap anywhere
    ui.advance(0.3);
    EXPECT_TRUE(Game::settings().undoTutorialDone);
    ASSERT_TRUE(ui.waitUntil([] { return TopDialog() && TopDialog()->buttons.size() == 1; }, 10));
    // Put away with the back key, the alert comes again: the round has no other way on.
    ui.advance(0.6);
    ui.pressBack();
    ASSERT_TRUE(ui.waitUntil([] { return !PopupWindow::IsVisible(); }, 5));
    ASSERT_TRUE(ui.waitUntil([] { return TopDialog() && TopDialog()->buttons.size() == 1; }, 10));
    pressDialogButton(ui, "Undo Now");
    ASSERT_TRUE(ui.waitUntil([] { return BoardControl::State() == GameState::Playing; }, 5));
    EXPECT_EQ(BoardControl::instance->undoUsed, 1);
    EXPECT_EQ(Game::userUndos(), coins) << "no coin is spent in the tutorial";
    EXPECT_TRUE(Tutorial::Sequence().empty());

    // The jackpot, the bonus zones, the payment details: each after a spin whose number fits.
    spin(ui);
    ASSERT_EQ(step(), 14);
    EXPECT_EQ(BoardControl::instance->State(), GameState::Playing);
    tapToContinue(ui);
    ASSERT_EQ(step(), 15);
    place(ui);
    spin(ui);
    ASSERT_EQ(step(), 17);
    tapToContinue(ui);
    ASSERT_EQ(step(), 18);
    place(ui);
    spin(ui);
    ASSERT_EQ(step(), 20);
    tapToContinue(ui);

    // Step 21 points at help: opening and closing the help dialog goes on, also when it is put
    // away with the back key rather than its close button.
    ASSERT_EQ(step(), 21);
    ui.advance(0.6);
    ASSERT_TRUE(ui.tap(paths::HELP)) << ui.lastError();
    ASSERT_TRUE(ui.waitUntil([] { return PopupWindow::IsVisible(); }, 5));
    ui.advance(0.6);
    ui.pressBack();
    ASSERT_TRUE(ui.waitUntil([] { return step() == 22; }, 5));
    place(ui);
    spin(ui);
    ASSERT_EQ(step(), 23);
    EXPECT_EQ(message(ui), Tutorial::TUTORIAL14);
    EXPECT_EQ(prefs.getInt(BoardControl::GLOBAL_GAME_COUNT, 0), gamesBefore) << "the tutorial round is not counted";
    EXPECT_FALSE(Game::data.hasGame()) << "the tutorial round is dealt here: no server game was made";
    tapToContinue(ui);

    // The end: the preference is written, the settings in use are the player's again (hints off,
    // highlights off on a new device) while the stored hint choice stays, and a real round is
    // dealt by the server.
    ASSERT_TRUE(ui.waitUntil(RoundReady, 30));
    EXPECT_TRUE(prefs.hasKey(prefs::TUTORIAL));
    EXPECT_EQ(Tutorial::Index(), Tutorial::DONE_INDEX);
    EXPECT_FALSE(BoardControl::SuggestionEnabled());
    EXPECT_FALSE(BoardControl::HighlightsEnabled());
    EXPECT_EQ(prefs.getInt("suggestions", 0) & BoardControl::SUGGESTION_ON, BoardControl::SUGGESTION_ON);
    EXPECT_GT(prefs.getInt(BoardControl::GLOBAL_GAME_COUNT, 0), gamesBefore) << "the real round is counted";
    EXPECT_TRUE(ui.isInteractable("GameCanvas/Gameplay/Header/Undos"));
    ASSERT_TRUE(ui.tap(paths::SPIN));
    ASSERT_TRUE(ui.waitUntil([] { return BoardControl::instance->currentNumber != 0; }, 30));
    EXPECT_TRUE(Game::data.hasGame()) << "the real round is a server game";
}

TEST_F(TutorialE2E, SkippedAtAnyStepRestoresTheSettingsAndHelpPlaysItAgain) {
    auto app = startOnFreshDevice();
    ASSERT_TRUE(app);
    scene::Automation& ui = app->automation();
    Preferences& prefs = Preferences::current();

    // Each pass: the player's own settings, the tutorial up to a step, skipped there; then
    // "Replay Tutorial" in help and the next round (after the summary) is the tutorial again.
    struct Case {
        int skipAt;
        bool hints, simple, highlights;
    };
    const Case cases[] = {{1, false, false, false}, {3, true, true, false}, {7, true, false, true}, {11, false, true, true}};
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE("skipped at step " + std::to_string(c.skipAt));
        if (!first) {
            // The player's settings, then help's replay and a new round.
            BoardControl::setSuggestions(c.hints, c.simple, BoardControl::SAVE);
            BoardControl::SetHighlightsActive(c.highlights, BoardControl::SAVE);
            ASSERT_TRUE(ui.tap(paths::HELP)) << ui.lastError();
            ASSERT_TRUE(ui.waitUntil([] { return PopupWindow::IsVisible(); }, 5));
            ui.advance(0.5);
            ASSERT_TRUE(ui.tap(kHelpButtons + "[Button3]")) << ui.lastError();
            ASSERT_TRUE(ui.waitUntil([] { return TopDialog() && TopDialog()->title == "Zorvex"; }, 5));
            EXPECT_FALSE(prefs.hasKey(prefs::TUTORIAL));
            pressDialogButton(ui, "");
            ASSERT_TRUE(ui.waitUntil([] { return !PopupWindow::IsVisible(); }, 5));
            EXPECT_FALSE(Tutorial::IsActive()) << "the round in play goes on";
            ASSERT_TRUE(ui.tap("GameCanvas/Gameplay/Playing/Buttons/EndGame")) << ui.lastError();
            ASSERT_TRUE(ui.waitUntil([&] { return ui.isActive(paths::SUMMARY_RANKING); }, 30));
            ui.advance(1);
            ASSERT_TRUE(ui.tap(paths::CONTINUE)) << ui.lastError();
            ASSERT_TRUE(ui.waitUntil([] { return Tutorial::IsActive() && Tutorial::Index() == 1; }, 10))
                << "the next round is the tutorial";
        }
        first = false;
        // Up to the step.
        while (step() < c.skipAt) {
            switch (step()) {
                case 1: spin(ui); break;
                case 2: tapToContinue(ui); break;
                case 3: place(ui); break;
                case 4: tapToContinue(ui); spin(ui); break;
                case 6: tapToContinue(ui); break;
                case 7: tapToContinue(ui); break;
                case 8: place(ui); spin(ui); break;
                case 9: tapToContinue(ui); break;
                case 10: place(ui); spin(ui); break;
                default: FAIL() << "unexpected step " << step();
            }
            if (HasFatalFailure()) return;
        }
        ASSERT_EQ(step(), c.skipAt);
        skip(ui);
        EXPECT_TRUE(prefs.hasKey(prefs::TUTORIAL));
        EXPECT_FALSE(Tutorial::IsActive());
        EXPECT_EQ(BoardControl::SuggestionEnabled(), c.hints);
        EXPECT_EQ(BoardControl::SuggestionSimple(), c.simple);
        EXPECT_EQ(BoardControl::HighlightsEnabled(), c.highlights);
        EXPECT_TRUE(ui.isInteractable("GameCanvas/Gameplay/Header/Undos"));
    }
}

TEST_F(TutorialE2E, LeavingForTheMenuMidwayEndsItWithTheSettingsBack) {
    auto app = startOnFreshDevice();
    ASSERT_TRUE(app);
    scene::Automation& ui = app->automation();
    ui.advance(0.6);
    ASSERT_TRUE(ui.tap(paths::HOME)) << ui.lastError();  // raised above the backdrop at step 1
    pressDialogButton(ui, "Okay");
    ASSERT_TRUE(ui.waitUntil([&] { return !ui.findOptional(paths::ROOT); }, 30)) << "the menu";
    EXPECT_TRUE(Preferences::current().hasKey(prefs::TUTORIAL));
    EXPECT_FALSE(BoardControl::SuggestionEnabled());
    EXPECT_FALSE(BoardControl::HighlightsEnabled());
    EXPECT_FALSE(Tutorial::IsActive());
}

TEST_F(TutorialE2E, AFreshDeviceStartsWithItAndTheNextStartDoesNot) {
    {
        auto app = startOnFreshDevice();
        ASSERT_TRUE(app);
        // The information pages wait until the tutorial is done.
        Tutorial::ShowJackpotInfo();
        EXPECT_FALSE(Tutorial::instance->infoMode);
        skip(app->automation());
    }
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    scene::Automation& ui = app->automation();
    BoardPlayer player(ui, {});
    const double end = app->clock().time() + 60;
    bool sawTutorial = false;
    while (!RoundReady() && app->clock().time() < end) {
        sawTutorial = sawTutorial || Tutorial::IsActive();
        player.step();
        ui.frame();
    }
    ASSERT_TRUE(RoundReady());
    EXPECT_FALSE(sawTutorial);
    EXPECT_FALSE(ui.isActive(paths::TUTORIAL));

    // Now the two information pages open over a real round and close with a tap.
    // The jackpot's page comes from the banner's info button, as a player opens it.
    const std::string jackpotInfo = "GameCanvas/Gameplay/Playing/Jackpot/Title/Info";
    const struct {
        std::function<void()> open;
        std::string text;
    } pages[] = {{[] { Tutorial::ShowBonusZoneInfo(); }, Tutorial::TUTORIAL9_5},
                 {[&] {
                      ASSERT_TRUE(ui.waitUntil([&] { return ui.isActive(jackpotInfo); }, 20));
                      ASSERT_TRUE(ui.tap(jackpotInfo)) << ui.lastError();
                  },
                  Tutorial::TUTORIAL8_5}};
    for (const auto& p : pages) {
        p.open();
        ui.advance(0.2);
        ASSERT_TRUE(ui.isActive(paths::TUTORIAL_WINDOW));
        EXPECT_EQ(message(ui), p.text);
        EXPECT_EQ(ui.text(std::string(paths::TUTORIAL_CONTINUE) + "/Label"), Tutorial::TAP_TO_CLOSE);
        EXPECT_FALSE(Tutorial::IsActive()) << "a page is not the tutorial round";
        tapToContinue(ui);
        EXPECT_FALSE(ui.isActive(paths::TUTORIAL));
    }
    EXPECT_TRUE(RoundReady());
}

}  // namespace
}  // namespace zorvex::e2e
