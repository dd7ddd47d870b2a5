// zorvex-screens --tutorial: one screenshot per step of the first game's tutorial, played
// headless on a fresh device as a new player would, then its two information pages.
#include "tutorial_screens.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <random>
#include <unistd.h>

#include "app/dialogs/popup_window.h"
#include "app/launcher/game_effects.h"
#include "app/launcher/launch_options.h"
#include "app/launcher/launcher.h"
#include "app/launcher/run.h"
#include "game/board/board_control.h"
#include "game/board/board_player.h"
#include "game/tutorial/tutorial.h"
#include "platform/log.h"
#include "tools/screens_session.h"

using namespace zorvex;
using namespace zorvex::launcher;
using board::BoardControl;
using tutorial::Tutorial;
namespace paths = board::paths;

// Walks the tutorial by the same taps a player would make and compares its step index with the
// expected one before each numbered shot. A wrong step or failed shot gives 1 but does not stop
// the walk; only a failed start of the game or of the tutorial returns early.
int RunTutorialScreens(const std::string& out) {
    Log::setMinimumLevel(LogLevel::Error);
    const Printer print = tools::StdoutPrinter();
    const std::filesystem::path data = tools::ScratchDataFolder("zorvex-screens-");
    int status = 0;
    {
        std::vector<std::string> args{"zorvex", "--headless", "--data", data.string()};
        LaunchOptions o = tools::GameOptions(args);
        Launcher app(o, FindAssetsFolder(std::string(ZORVEX_SOURCE_DIR) + "/assets"));
        if (!app.start()) {
            std::fprintf(stderr, "zorvex-screens: %s\n", app.error().c_str());
            return 1;
        }
        app.scenes().loadScene(kStartScene);
        scene::Automation& ui = app.automation();
        auto shot = [&](const std::string& name) {
            const std::string file = out + "/tutorial_" + name + ".png";
            if (SaveShot(app, file, print)) print("wrote " + file);
            else status = 1;
        };
        auto fail = [&](const std::string& why) {
            print("zorvex-screens: " + why);
            status = 1;
        };
        board::BoardPlayer::Options po;
        // The other screen runs leave this option alone and have the tutorial skipped; here it
        // must stay on.
        po.skipTutorial = false;
        board::BoardPlayer player(ui, po);
        const double end = app.clock().time() + 120;
        // The player is stepped just until the tutorial takes over. From then on the taps are made
        // by hand, so that a shot can be taken between them.
        while (!Tutorial::IsActive() && app.clock().time() < end) {
            player.step();
            ui.frame();
        }
        if (!ui.waitUntil([] { return Tutorial::Index() == 1; }, 10)) {
            fail("the tutorial did not start");
            return 1;
        }
        const scene::Vec2 anywhere{540, 1780};
        // For steps that go on with a tap anywhere. The pause before it lets the window finish
        // coming in.
        auto tap = [&] {
            ui.advance(0.6);
            ui.tapAt(anywhere);
            ui.advance(0.1);
        };
        auto spin = [&] {
            // The button can be blocked while a step is changing, and a tap made then would be
            // lost.
            ui.waitUntil([&] { return ui.isInteractable(paths::SPIN); }, 10);
            ui.tap(paths::SPIN);
            ui.waitUntil([] { return !BoardControl::IsGenerating(); }, 10);
            ui.advance(0.2);
        };
        auto place = [&] {
            // This player is never stepped: it is made afresh to read the board and the waiting
            // number as they are now.
            board::BoardPlayer eyes(ui, {});
            std::array<int, rules::SLOT_COUNT> slots{};
            const int n = rules::legalSlots(eyes.board(), eyes.waitingNumber(), slots);
            // Takes the middle one of the legal slots, which leaves room on both sides for later
            // numbers: with 5 legal slots it is index 2, with 1 it is index 0. With none, nothing
            // is tapped.
            if (n > 0) ui.tap(paths::Slot(slots[static_cast<std::size_t>(n / 2)]));
            ui.advance(0.2);
        };
        auto settle = [&] { ui.advance(1.2); };  // the window's slide and scale-in
        // A mismatch is reported and the shot is still written under the planned name, so the
        // picture shows where the tutorial really was.
        auto step = [&](int expected, const std::string& name) {
            settle();
            if (Tutorial::Index() != expected)
                fail("expected step " + std::to_string(expected) + ", at " + std::to_string(Tutorial::Index()));
            shot(name);
        };

        step(1, "01_spin_to_begin");
        spin();
        step(2, "02_every_spin");
        tap();
        step(3, "03_place_the_tile");
        place();
        step(4, "04_move_or_spin");
        tap();
        spin();
        // The expected numbers have gaps where steps pass between two shots: step 5 goes by during
        // the tap and spin above.
        step(6, "06_hints");
        tap();
        step(7, "07_settings_ring");
        tap();
        place();
        spin();
        step(9, "09_keep_playing");
        tap();
        place();
        spin();
        step(11, "11_game_over");
        tap();
        step(12, "12_undo_coins");
        tap();
        // The undo lesson opens as a dialog outside the numbered steps, so it is awaited by the
        // dialog itself and not by the index.
        ui.waitUntil([] { return board::TopDialog().has_value(); }, 10);
        settle();
        shot("12b_undo_lesson");
        ui.tapAt({540, 960});
        ui.advance(0.3);
        // The lesson may still be the dialog on top right after the tap; having exactly one button
        // is what marks the alert.
        ui.waitUntil([] { return board::TopDialog() && board::TopDialog()->buttons.size() == 1; }, 10);
        settle();
        shot("12c_undo_alert");
        if (const auto d = board::TopDialog(); d && !d->buttons.empty()) ui.tapAt(d->buttons.front().node->worldRect().center());
        // Closing the alert takes the board back to play, and the next spin needs that state.
        ui.waitUntil([] { return BoardControl::State() == board::GameState::Playing; }, 5);
        settle();
        spin();
        step(14, "14_daily_jackpot");
        tap();
        place();
        spin();
        step(17, "17_bonus_zones");
        tap();
        place();
        spin();
        step(20, "20_payment_details");
        tap();
        step(21, "21_help_button");
        tap();
        place();
        spin();
        step(23, "23_have_fun");
        tap();
        // The tutorial being inactive is not enough: the board must exist and be playing, which
        // shows that a real round has followed.
        if (!ui.waitUntil([] { return BoardControl::instance && !Tutorial::IsActive() && BoardControl::State() == board::GameState::Playing; },
                          30))
            fail("no real round after the tutorial");
        ui.advance(1);
        // The information pages are opened by direct calls, and each is tapped away before the
        // next thing happens.
        Tutorial::ShowBonusZoneInfo();
        settle();
        shot("info_bonus_zones");
        tap();
        Tutorial::ShowJackpotInfo();
        settle();
        shot("info_jackpot");
        tap();
        // Checked last, so it also shows that opening the two pages has not moved the index away
        // from done.
        if (Tutorial::Index() != Tutorial::DONE_INDEX) fail("the tutorial is not marked done");
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return status;
}
