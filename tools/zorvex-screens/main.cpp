// One screenshot per state of the game screen, played headless against the reference server on
// loopback with a dealer that deals known numbers: ready, spinning, placed, taken back, illegal
// tap, zone reached, win, summary after the win (its claim page closed), leader strip, lost with
// its marked slots, the undo offer, and the summary with the neighbours; then the undo's own
// states from a second game (undo_screens.cpp).
//
//   zorvex-screens [--out DIR] [--top-panel [--window]]   (default build/release/screens;
//                 --top-panel: the menu top's screens only, --window: in the real window)
//   zorvex-screens --tutorial [--out DIR]   the first game's tutorial, step by step
//   zorvex-screens --challenges [--window] [--out DIR]   the challenge row in every state
//   zorvex-screens --challenge-round [--out DIR]   a challenge round: its dialog, the strip, the menu after
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <unistd.h>

#include "app/launcher/game_effects.h"
#include "app/launcher/launch_options.h"
#include "app/launcher/launcher.h"
#include "app/launcher/run.h"
#include "game/board/board_control.h"
#include "game/board/board_player.h"
#include "game/tutorial/tutorial.h"
#include "game/session/game.h"
#include "game/summary/new_game_over_control.h"
#include "game/summary/win_process.h"
#include "game/tutorial/tutorial.h"
#include "game/views/big_block_control.h"
#include "game/views/bonus_zone_control.h"
#include "platform/in_app_browser.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "server/main/game_server.h"
#include "server/core/services.h"
#include "undo_screens.h"
#include "tools/zorvex-screens/speedplay_screens.h"
#include "tutorial_screens.h"
#include "tools/zorvex-screens/challenge_screens.h"
#include "tools/zorvex-screens/challenge_round_screens.h"
#include "tools/zorvex-screens/contacts_screens.h"
#include "tools/zorvex-screens/top_panel_screens.h"
#include "tools/screens_session.h"

using namespace zorvex;
using namespace zorvex::launcher;
using board::BoardControl;
namespace paths = board::paths;

namespace {

// The first game deals 100, 125, 150, ... (a board filled from slot 1 wins); the second deals
// 500, 501 and then 500 again, which fits nowhere once slots 1 and 2 hold 500 and 501.
int dealt(const std::string& seed, std::int64_t index) {
    static std::mutex mutex;
    static std::map<std::string, int> games;
    std::lock_guard lock(mutex);
    const auto [it, added] = games.emplace(seed, static_cast<int>(games.size()));
    (void)added;
    if (it->second == 0) return static_cast<int>(100 + 25 * index);
    static const int second[] = {500, 501, 500};
    return second[std::min<std::int64_t>(index, 2)];
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = "build/release/screens";
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--out") out = argv[i + 1];
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--tutorial") return RunTutorialScreens(out);
    Log::setMinimumLevel(LogLevel::Error);
    const Printer print = tools::StdoutPrinter();
    bool window = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--window") window = true;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--top-panel") return TopPanelScreens(out, print, window);
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--challenges") return ChallengeScreens(out, print, window);
        if (std::string(argv[i]) == "--challenge-round") return ChallengeRoundScreens(out, print);
        if (std::string(argv[i]) == "--contacts") return ContactsScreens(out, print);
    }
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
        auto ready = [] {
            return BoardControl::instance && BoardControl::State() == board::GameState::Playing &&
                   !BoardControl::IsGenerating() && BoardControl::instance->currentNumber == 0 &&
                   !tutorial::Tutorial::IsActive();  // the player skips the first game's tutorial
        };
        auto spinAndWait = [&] {
            if (!ui.tap(paths::SPIN)) return false;
            return ui.waitUntil([] { return !BoardControl::IsGenerating(); }, 30);
        };

        board::BoardPlayer signIn(ui, {});
        const double end = app.clock().time() + 120;
        while (!ready() && app.clock().time() < end) {
            signIn.step();
            ui.frame();
        }
        if (!ready()) {
            fail("the game screen did not come up");
            return 1;
        }
        ui.advance(1.0);
        shot("01_ready");
        // The undo lesson has its own screens (undo_screens.cpp): here the offer comes at once.
        Game::settings().undoTutorialDone = true;

        ui.tap(paths::SPIN);
        ui.waitUntil([] { return board::BigBlockControl::Spinning(); }, 10);
        ui.advance(0.2);
        shot("02_spinning");
        ui.waitUntil([] { return !BoardControl::IsGenerating(); }, 30);
        ui.advance(0.4);
        ui.tap(paths::Slot(0));
        ui.advance(0.1);
        shot("03_placed_flying");
        ui.advance(0.5);
        shot("04_placed");
        ui.tap(paths::Slot(0));
        ui.advance(0.5);
        shot("05_taken_back");
        ui.tap(paths::Slot(0));
        spinAndWait();
        ui.advance(0.3);
        ui.tap(paths::Slot(0));  // filled: refused
        ui.advance(0.08);
        shot("06_illegal_tap");
        ui.advance(0.5);
        // Fill on from slot 2 with highlights and hints on, up to the first bonus zone.
        ui.tap(paths::HIGHLIGHTS);
        ui.tap(paths::HINTS);
        bool zoneShot = false;
        for (int slot = 1; slot < 33; ++slot) {
            if (slot > 1 && !spinAndWait()) break;
            ui.advance(0.2);
            if (slot == 13) shot("07_highlights_and_hints");
            ui.tap(paths::Slot(slot));
            PutAwaySpeedPlayOffer(ui);
            if (!zoneShot && board::BonusZoneControl::ZoneIndex() >= 1) {
                ui.waitUntil([] { return board::BonusZoneControl::NotificationShowing(); }, 5);
                ui.advance(0.5);
                shot("08_zone_reached");
                zoneShot = true;
                ui.advance(8);
            }
        }
        if (!ui.waitUntil([&] { return ui.isActive(paths::WIN); }, 30)) fail("no win block");
        ui.advance(1.2);
        shot("09_win");
        ui.advance(1.0);
        ui.tapAt(ui.find(paths::WIN).worldRect().center());
        // The claim page opens in the in-app browser; the player is done with it.
        ui.waitUntil([] { return board::WinProcess::PageOpen(); }, 5);
        ui.advance(1.0);
        // The page sends the chosen method and closes: the block shows it a moment.
        InAppBrowser::current().messageEvent.raise("PayPal");
        ui.advance(1.0);
        shot("09b_win_payment_method");
        ui.waitUntil([] { return board::NewGameOverControl::Revealed(); }, 30);
        ui.advance(0.5);
        shot("10_summary_win");
        ui.tap(paths::CONTINUE);
        ui.waitUntil(ready, 15);
        // The leader strip refreshes from the feed a minute into the screen.
        ui.advance(62);
        shot("11_leader_strip");

        // The second round: 500 and 501 in slots 1 and 2, then 500 has no place.
        spinAndWait();
        ui.tap(paths::Slot(0));
        spinAndWait();
        ui.tap(paths::Slot(1));
        spinAndWait();
        ui.advance(0.6);
        shot("12_lost_marked_slots");
        ui.waitUntil([] { return board::TopDialog().has_value(); }, 10);
        ui.advance(0.8);
        shot("13_undo_offer");
        if (auto d = board::TopDialog()) {
            for (const auto& b : d->buttons)
                if (b.label == "End Round") ui.tapAt(b.node->worldRect().center());
        }
        if (!ui.waitUntil([] { return board::NewGameOverControl::Revealed(); }, 30))
            fail("no summary after the round; board state " + std::to_string(static_cast<int>(BoardControl::State())));
        ui.advance(0.5);
        shot("14_summary_neighbours");
    }
    if (!UndoScreens(out, print)) status = 1;
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    status |= SpeedPlayScreens(out, print);
    if (TopPanelScreens(out, print) != 0) status = 1;
    if (ContactsScreens(out, print) != 0) status = 1;
    return status;
}
