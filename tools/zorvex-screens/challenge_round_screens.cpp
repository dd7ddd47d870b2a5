// A challenge round as two players live it, headless, against a reference server of its own:
// both sign up on devices of their own, one challenges the other from the follow view's card,
// the other accepts and plays the first round. Written: the round dialog, the game screen with
// the challenge strip during the round, the menu (the profile screen's slots) after it, and the
// error a second round out of turn gets from the server; then the challenger's round, dealt after
// the opponent's, and its summary (a day total without that round).
#include "tools/zorvex-screens/challenge_round_screens.h"

#include <chrono>
#include <filesystem>
#include <functional>

#include "app/dialogs/popup_types.h"
#include "app/dialogs/popup_window.h"
#include "app/launcher/game_effects.h"
#include "app/settings/app_settings.h"
#include "game/board/board_control.h"
#include "game/board/board_player.h"
#include "game/summary/new_game_over_control.h"
#include "game/tutorial/tutorial.h"
#include "game/session/game.h"
#include "home/menu/challenge_player.h"
#include "home/menu/menu_control.h"
#include "server/main/game_server.h"
#include "server/storage/storage.h"
#include "tools/screens_session.h"

namespace zorvex::launcher {
namespace {

using Look = std::function<void(Launcher&, const home::ChallengePlayer&)>;

// One sitting of a player on `device` until the player is done (at most 120 s of real time):
// `look` sees every frame, `atEnd` the screen it ends on.
bool Sit(const std::filesystem::path& device, const std::string& server, home::ChallengePlayer::Options o,
         const Look& look, const Printer& print, const Look& atEnd = nullptr) {
    LaunchOptions options = tools::GameOptions({"zorvex", "--headless", "--data", device.string(), "--server", server});
    bool ok = false;
    {
        Launcher app(options, FindAssetsFolder(std::string(ZORVEX_SOURCE_DIR) + "/assets"));
        if (!app.start()) {
            print("zorvex-screens: " + app.error());
            return false;
        }
        app.scenes().loadScene(kStartScene);
        o.board.signIn = startup::StartupPlayer::Route::UserName;
        o.board.takeUndo = false;
        o.board.rescue = board::BoardPlayer::Rescue::None;
        home::ChallengePlayer player(app.automation(), o);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!player.done() && std::chrono::steady_clock::now() < end) {
            player.step();
            app.automation().frame();
            if (look) look(app, player);
        }
        ok = player.done() && !player.failed();
        if (!ok) print("zorvex-screens: the challenge player stopped: " + player.failure());
        if (ok && atEnd) atEnd(app, player);
    }
    AppSettings::SetOverrides({});
    return ok;
}

// Frames until `done` holds, at most `seconds` of real time.
bool WaitFor(Launcher& app, const std::function<bool()>& done, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < end) app.automation().frame();
    return done();
}

}  // namespace

int ChallengeRoundScreens(const std::string& out, const Printer& print) {
    const std::filesystem::path root = tools::ScratchDataFolder("zorvex-challenge-round-");
    int status = 0;
    // Every way out of the run leaves through the folder's removal below.
    status = [&]() -> int {
        auto server = server::startLocalServer((root / "server").string());
        const std::string url = server->baseUrl();
        const std::filesystem::path a = root / "a", b = root / "b";
        std::string nameB;
        std::int32_t idA = 0, idB = 0;
        auto who = [](std::int32_t& id, std::string* name) {
            return [&id, name](Launcher&, const home::ChallengePlayer&) {
                id = Game::userID;
                if (name) *name = Game::username();
            };
        };
        if (!Sit(a, url, {}, who(idA, nullptr), print) || !Sit(b, url, {}, who(idB, &nameB), print)) return 1;
        server->storage().write([&](server::StoreTx& tx) {
            tx.exec("UPDATE users SET undos = 10 WHERE id IN (?, ?)", {static_cast<std::int64_t>(idA), static_cast<std::int64_t>(idB)});
        });
        home::ChallengePlayer::Options challenge;
        challenge.challenge = nameB;
        challenge.wager = 3;
        if (!Sit(a, url, challenge, nullptr, print)) return 1;

        // The opponent's sitting: the round dialog, a few moves into the round, back on the menu.
        bool dialogShot = false, roundShot = false;
        auto shot = [&](Launcher& app, const std::string& name) {
            const std::string file = out + "/" + name + ".png";
            if (SaveShot(app, file, print)) print("wrote " + file);
            else status = 1;
        };
        auto look = [&](Launcher& app, const home::ChallengePlayer& p) {
            scene::Automation& ui = app.automation();
            if (!dialogShot && PopupWindow::LastTypeIs(PopupType::ChallengePlay) && PopupWindow::IsVisible()) {
                ui.advance(0.6);  // fully open
                shot(app, "challenge_round_dialog");
                dialogShot = true;
            }
            if (!roundShot && board::BoardControl::instance && board::BoardControl::instance->challengeID() &&
                p.board().filledSlots() >= 6 && !PopupWindow::IsVisible() && !board::BoardControl::IsGenerating()) {
                shot(app, "challenge_round_strip");
                roundShot = true;
            }
        };
        home::ChallengePlayer::Options accept;
        accept.accept = true;
        const bool played = Sit(b, url, accept, look, print, [&](Launcher& app, const home::ChallengePlayer&) {
            app.automation().advance(1.0);
            shot(app, "challenge_round_back_on_menu");
        });
        if (!played || !roundShot) {
            print("zorvex-screens: the challenge round did not go through");
            status = 1;
        }

        // The opponent starts a second round before the challenger has played one (as a stale
        // row or a script would): the server's refusal over the board.
        std::string id;
        server->storage().read([&](server::StoreTx& tx) {
            if (auto r = tx.one("SELECT id FROM challenges WHERE challenger_id = ?", {static_cast<std::int64_t>(idA)}))
                id = std::to_string(r->i64(0));
        });
        bool outOfTurnShot = false;
        const bool refused = !id.empty() && Sit(b, url, {}, nullptr, print, [&](Launcher& app, const home::ChallengePlayer&) {
            home::MainMenuSceneControl::StartGame(id);
            const bool ready = WaitFor(app, [] {
                return board::BoardControl::instance && board::BoardControl::State() == board::GameState::Playing &&
                       !board::BoardControl::IsGenerating() && !tutorial::Tutorial::IsActive();
            }, 60);
            const bool error = ready && app.automation().tap(board::paths::SPIN) && WaitFor(app, [] {
                return board::TopDialog() && board::TopDialog()->title == "Error";
            }, 60);
            if (!error) return;
            app.automation().advance(0.6);  // fully open
            shot(app, "challenge_round_out_of_turn");
            outOfTurnShot = true;
        });
        if (!refused || !outOfTurnShot) {
            print("zorvex-screens: the round out of turn was not refused");
            status = 1;
        }

        // The challenger plays its first round, dealt after the opponent's: the summary of it.
        bool laterShot = false;
        auto later = [&](Launcher& app, const home::ChallengePlayer&) {
            if (laterShot || !board::BoardControl::instance || !board::BoardControl::instance->challengeID() ||
                !board::NewGameOverControl::Revealed())
                return;
            shot(app, "challenge_round_later_summary");
            laterShot = true;
        };
        if (!Sit(a, url, {}, later, print) || !laterShot) {
            print("zorvex-screens: the challenger's round did not reach its summary");
            status = 1;
        }
        AppSettings::SetOverrides({});
        server->stop();
        return status;
    }();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return status;
}

}  // namespace zorvex::launcher
