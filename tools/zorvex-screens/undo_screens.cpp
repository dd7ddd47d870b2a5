// The undo's states, played headless against the reference server on loopback with a dealer
// whose seventh number has no place for a player who puts each number in the middle of its
// legal slots: the lesson, the offer with coins, the rewind, the undo-used icons, the offer
// without enough coins, the shop, and the rewarded video's full-screen overlay (the overlay the
// sandbox shows in the window; headless it plays instantly, so it is shown here on its own).
#include "undo_screens.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <unistd.h>

#include "app/dialogs/popup_window.h"
#include "app/launcher/game_effects.h"
#include "app/launcher/launch_options.h"
#include "app/launcher/launcher.h"
#include "game/board/board_control.h"
#include "game/board/board_player.h"
#include "game/tutorial/tutorial.h"
#include "game/rules/board_rules.h"
#include "game/session/game.h"
#include "game/undo/undo_purchase_window.h"
#include "platform/paths.h"
#include "platform/sim/ads/sandbox_ads.h"
#include "server/core/services.h"
#include "server/main/game_server.h"
#include "tools/screens_session.h"

using namespace zorvex;
using namespace zorvex::launcher;
using board::BoardControl;
using board::BoardPlayer;
using board::GameState;
namespace paths = board::paths;

namespace {

int dealt(const std::string&, std::int64_t index) {
    static const int first[] = {500, 750, 600, 550, 525, 510};
    return index < 6 ? first[index] : 505;
}

}  // namespace

bool UndoScreens(const std::string& out, const Printer& print) {
    const std::filesystem::path data = tools::ScratchDataFolder("zorvex-undo-screens-");
    bool ok = true;
    {
        std::vector<std::string> args{"zorvex", "--headless", "--data", data.string()};
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        Launcher app(ParseLaunchOptions(static_cast<int>(argv.size()), argv.data(), Program::Game),
                     FindAssetsFolder(std::string(ZORVEX_SOURCE_DIR) + "/assets"));
        if (!app.start()) {
            print("zorvex-screens: " + app.error());
            return false;
        }
        app.localServer()->services().drawNumber = dealt;
        app.scenes().loadScene(kStartScene);
        scene::Automation& ui = app.automation();
        auto shot = [&](const std::string& name) {
            const std::string file = out + "/" + name + ".png";
            if (SaveShot(app, file, print)) print("wrote " + file);
            else ok = false;
        };
        auto fail = [&](const std::string& why) {
            print("zorvex-screens: " + why);
            ok = false;
        };
        auto ready = [] {
            return BoardControl::instance && BoardControl::State() == GameState::Playing && !BoardControl::IsGenerating() &&
                   BoardControl::instance->currentNumber == 0 && !tutorial::Tutorial::IsActive();
        };
        auto dialogWith = [&](const std::string& button) {
            return ui.waitUntil([&] {
                auto d = board::TopDialog();
                if (!d) return false;
                for (const auto& b : d->buttons)
                    if (b.label.rfind(button, 0) == 0) return true;
                return false;
            }, 10);
        };
        auto press = [&](const std::string& label) {
            if (auto d = board::TopDialog())
                for (const auto& b : d->buttons)
                    if (b.label == label) return ui.tapAt(b.node->worldRect().center());
            return false;
        };
        // Spins and places in the middle of the legal slots until a number has no place.
        auto lose = [&] {
            for (int spins = 0; spins < 10; ++spins) {
                if (!ui.tap(paths::SPIN) || !ui.waitUntil([] { return !BoardControl::IsGenerating(); }, 30)) return false;
                ui.advance(0.5);
                std::array<int, rules::SLOT_COUNT> slots{};
                const int n = rules::legalSlots(BoardControl::instance->numberArray, BoardControl::instance->currentNumber, slots);
                if (n == 0) break;
                ui.tap(paths::Slot(BoardPlayer::ChooseSlot(std::vector<int>(slots.begin(), slots.begin() + n))));
                ui.advance(0.2);
            }
            return ui.waitUntil([] { return BoardControl::State() == GameState::NoMoves; }, 5);
        };

        BoardPlayer signIn(ui, {});
        const double end = app.clock().time() + 120;
        while (!ready() && app.clock().time() < end) {
            signIn.step();
            ui.frame();
        }
        if (!ready()) {
            fail("the game screen did not come up");
            return false;
        }
        if (!lose()) fail("no loss");
        ui.waitUntil([] { return board::TopDialog().has_value(); }, 10);
        ui.advance(0.8);
        shot("15_undo_lesson");
        for (int page = 0; page < 3; ++page) {
            ui.tapAt(PopupWindow::instance->windowTrans->worldRect().center());
            ui.advance(0.6);
        }
        if (!dialogWith("End Round")) fail("no undo offer");
        ui.advance(0.8);
        shot("16_undo_offer_with_coins");
        press("Undo Now (1 Undo Coin)");
        ui.advance(0.6);
        shot("17_undo_rewind");
        ui.waitUntil([] { return BoardControl::State() == GameState::Playing; }, 10);
        ui.advance(1.5);
        // Second undo (2 coins of the 2 left), then the third finds none.
        if (!lose() || !dialogWith("End Round")) fail("no second offer");
        ui.advance(0.8);
        press("Undo Now (2 Undo Coins)");
        ui.waitUntil([] { return BoardControl::State() == GameState::Playing; }, 10);
        ui.advance(1.5);
        shot("18_undo_used_icons");
        if (!lose() || !dialogWith("End Round")) fail("no third offer");
        ui.advance(0.8);
        shot("19_undo_offer_without_coins");
        // The rewarded video as the window shows it: the sandbox's overlay with its countdown.
        {
            sim::AdOverlay overlay(app.engine(), "Rewarded Video", 5.0, [](bool) {});
            ui.advance(1.2);
            shot("22_rewarded_video_overlay");
        }
        ui.advance(0.3);
        press("Undo Now (3 Undo Coins)");
        if (!dialogWith("Purchase Undo Coins")) fail("no Not Enough Undos dialog");
        ui.advance(0.8);
        shot("20_not_enough_undos");
        press("Purchase Undo Coins");
        ui.waitUntil([&] { return ui.isActive(std::string(paths::SHOP_ENTRY) + "1"); }, 10);
        ui.advance(0.5);
        shot("21_undo_shop");
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return ok;
}
