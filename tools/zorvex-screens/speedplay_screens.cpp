/*
 * Plays two headless games to photograph the speed play states and then the wide desktop layout.
 * The first game gets its numbers from a fixed rule, so the offers come at known tiles and the run
 * can wait for dialogs by title and press their buttons by label. The second starts on its own
 * data folder with a 1600 by 900 window and the server's own numbers. Both sign in through a
 * stepped player until the board is ready, before the first screenshot. Failures print a line and
 * turn the result to 1, and the helper that puts an offer away also serves the main run.
 */
#include "tools/zorvex-screens/speedplay_screens.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <unistd.h>

#include "app/launcher/launch_options.h"
#include "app/launcher/game_effects.h"
#include "app/launcher/launcher.h"
#include "game/board/board_control.h"
#include "game/board/board_player.h"
#include "game/tutorial/tutorial.h"
#include "home/desktop/desktop.h"
#include "game/speedplay/speed_play_control.h"
#include "game/tutorial/tutorial.h"
#include "server/core/services.h"
#include "server/main/game_server.h"
#include "tools/screens_session.h"

using namespace zorvex;
using namespace zorvex::launcher;
using board::BoardControl;
namespace paths = board::paths;

namespace {

// 133 first (the offer comes with the new game), then 170, 207, 244, ... ascending, none
// ending in 33, so slots filled from the left take them all.
int dealt(const std::string&, std::int64_t index) { return static_cast<int>(133 + 37 * index); }

// A fresh data folder for one headless game, removed afterwards.
struct TempData {
    explicit TempData(const std::string& tag) {
        std::random_device rd;
        // The process id and a random number in the name keep two runs, or the two games of one
        // run, out of each other's folder.
        path = std::filesystem::temp_directory_path() /
               ("zorvex-screens-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~TempData() {
        std::error_code ec;
        // The error_code form reports a failed removal instead of throwing, which matters because
        // an exception leaving a destructor ends the program.
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

// A headless game as zorvex starts it, on `data`, with `tweak` applied to its options.
std::unique_ptr<Launcher> startHeadless(const TempData& data, const std::function<void(LaunchOptions&)>& tweak,
                                        const Printer& print) {
    std::vector<std::string> args{"zorvex", "--headless", "--data", data.path.string()};
    LaunchOptions o = tools::GameOptions(args);
    // The tweak runs after the arguments are turned into options, so it has the last word on them,
    // and before the Launcher is built from them.
    tweak(o);
    auto app = std::make_unique<Launcher>(o, FindAssetsFolder(std::string(ZORVEX_SOURCE_DIR) + "/assets"));
    if (!app->start()) {
        print("zorvex-screens: " + app->error());
        // Callers must test for null: the reason has been printed by then, and nothing else tells
        // them the start failed.
        return nullptr;
    }
    return app;
}

}  // namespace

// Does nothing when no offer shows up within the short wait, so it can be called after any
// placement. The 0.6 gives the dialog time to settle before its buttons are located, and the
// dialog is fetched again afterwards because the earlier look is out of date by then.
void PutAwaySpeedPlayOffer(scene::Automation& ui) {
    auto offered = [] { return board::TopDialog() && board::TopDialog()->title == board::SpeedPlayControl::TITLE; };
    if (!ui.waitUntil(offered, 0.1)) return;
    ui.advance(0.6);
    if (auto d = board::TopDialog())
        for (const auto& b : d->buttons)
            if (b.label == board::SpeedPlayControl::SAVE || b.label == board::SpeedPlayControl::SKIP)
                ui.tapAt(b.node->worldRect().center());
    ui.advance(0.4);
}

int SpeedPlayScreens(const std::string& out, const Printer& print) {
    int status = 0;
    {
        // Declared before the launcher, so it is destroyed after it: the folder goes once the game
        // has shut down, on the early returns too.
        TempData data("speed");
        std::unique_ptr<Launcher> started = startHeadless(data, [](LaunchOptions& o) {
            o.serverOnGameTime = true;  // the server's 33 s pass as the game's
        }, print);
        if (!started) return 1;
        Launcher& app = *started;
        // Set before the start scene loads, so the very first draw already follows the rule: 133
        // for index 0, 170 for index 1.
        app.localServer()->services().drawNumber = dealt;
        app.scenes().loadScene(kStartScene);
        scene::Automation& ui = app.automation();
        auto shot = [&](const std::string& name) {
            const std::string file = out + "/" + name + ".png";
            if (SaveShot(app, file, print)) print("wrote " + file);
            else status = 1;
        };
        auto fail = [&](const std::string& why) {
            print("zorvex-screens: " + why);
            status = 1;
        };
        auto dialogTitled = [](const std::string& title) {
            // The title is captured by value because the returned test outlives this call's
            // parameter. The match is exact, which is what tells the offer "SPEED PLAY!" from the
            // end window "SPEED PLAY".
            return [title] { return board::TopDialog() && board::TopDialog()->title == title; };
        };
        // Finds the button by its label in the dialog on top and taps its centre. No dialog and no
        // matching label end the same way: a message, a result of 1 and false, while the run goes
        // on.
        auto press = [&](const std::string& label) {
            ui.advance(0.6);
            if (auto d = board::TopDialog())
                for (const auto& b : d->buttons)
                    if (b.label == label) return ui.tapAt(b.node->worldRect().center());
            fail("no button " + label);
            return false;
        };
        // False means the spin button could not be tapped or the number was still being generated
        // when the wait ran out.
        auto spinAndWait = [&] {
            if (!ui.tap(paths::SPIN)) return false;
            return ui.waitUntil([] { return !BoardControl::IsGenerating(); }, 30);
        };
        // Besides a playing board, this asks that no number is waiting to be placed, so the first
        // spin starts from a clean turn.
        auto ready = [] {
            return BoardControl::instance && BoardControl::State() == board::GameState::Playing &&
                   !BoardControl::IsGenerating() && BoardControl::instance->currentNumber == 0 &&
                   !tutorial::Tutorial::IsActive();  // the player skips the first game's tutorial
        };
        board::BoardPlayer signIn(ui, {});
        const double end = app.clock().time() + 120;
        while (!ready() && app.clock().time() < end) {
            signIn.step();
            ui.frame();
        }
        // Asked again because the loop also ends when its 120 seconds of game clock are used up.
        if (!ready()) {
            fail("the game screen did not come up");
            return 1;
        }
        // The first number ends in 33: the offer, with the jackpot warning.
        spinAndWait();
        if (!ui.waitUntil(dialogTitled("SPEED PLAY!"), 10)) fail("no offer on the first number");
        ui.advance(0.8);
        shot("15_speed_offer");
        press("BEGIN SPEED PLAY");
        // The countdown has to be running before tiles are placed, or the placements would not
        // fall inside the speed play.
        ui.waitUntil([] { return board::SpeedPlayControl::Remaining().has_value(); }, 15);
        ui.tap(paths::Slot(0));
        // With slot 0 holding 133, these three take 170, 207 and 244, which keeps the board
        // ascending.
        for (int slot = 1; slot < 4; ++slot) {
            spinAndWait();
            ui.tap(paths::Slot(slot));
        }
        ui.advance(3.0);
        shot("16_speed_countdown");
        // The window lasts 33 seconds of game time and some of it has passed, so a wait of 40
        // covers the rest.
        if (!ui.waitUntil(dialogTitled("SPEED PLAY"), 40)) fail("no end of the speed play");
        ui.advance(0.8);
        shot("17_speed_end");
        press("CONTINUE ROUND");
        // On to the 10th tile: the free speed play, this time without the warning.
        for (int slot = 4; slot < 10; ++slot) {
            // Slots 4 to 9 take 281 up to 466, the draws with index 4 to 9, which makes ten tiles.
            // A failed spin stops the filling, and the wait below then reports the missing offer.
            if (!spinAndWait()) break;
            ui.tap(paths::Slot(slot));
        }
        if (!ui.waitUntil(dialogTitled("SPEED PLAY!"), 10)) fail("no free speed play at the 10th tile");
        ui.advance(0.8);
        shot("18_free_speed_offer");
        press("SAVE FOR LATER");
        ui.advance(1.0);
        if (!board::SpeedPlayControl::ButtonShowing()) fail("the speed button did not come");
        shot("19_speed_button_and_banner");
    }
    // The speed game is already closed here. The single bar evaluates both sides, so the desktop
    // shot is attempted even after a failure above, and either failure gives 1.
    return status | DesktopScreens(out, print);
}

// Needs its own launcher because the window size is an option given at construction.
int DesktopScreens(const std::string& out, const Printer& print) {
    int status = 0;
    {
        TempData data("desktop");
        std::unique_ptr<Launcher> started = startHeadless(data, [](LaunchOptions& o) {
            o.windowWidth = 1600;  // a desktop monitor's shape
            o.windowHeight = 900;
        }, print);
        if (!started) return 1;
        Launcher& app = *started;
        app.scenes().loadScene(kStartScene);
        scene::Automation& ui = app.automation();
        board::BoardPlayer signIn(ui, {});
        const double end = app.clock().time() + 120;
        auto ready = [] {
            // Also waits for the desktop layout to be placed, since a playing board alone does not
            // show that the wide arrangement is up.
            return home::Desktop::Placed() && BoardControl::instance && BoardControl::State() == board::GameState::Playing &&
                   !BoardControl::IsGenerating() && !tutorial::Tutorial::IsActive();
        };
        while (!ready() && app.clock().time() < end) {
            signIn.step();
            ui.frame();
        }
        if (!ready()) {
            print("zorvex-screens: the wide layout did not come up");
            status = 1;
        } else {
            ui.advance(1.5);
            ui.tap(paths::SPIN);
            ui.waitUntil([] { return !BoardControl::IsGenerating(); }, 30);
            // The numbers are not fixed in this game, so the spin may or may not bring a speed
            // play offer, which would cover the board in the shot.
            PutAwaySpeedPlayOffer(ui);
            ui.advance(1.0);
            const std::string file = out + "/30_desktop_wide.png";
            if (SaveShot(app, file, print)) print("wrote " + file);
            else status = 1;
        }
    }
    return status;
}
