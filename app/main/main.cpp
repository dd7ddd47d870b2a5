// The game: a window to play in, or headless with --headless. With --demo a scripted player
// plays a round on the game screen (headless: move by move on the terminal, with a screenshot at
// the end).
// Without --server the reference game server runs inside the game on 127.0.0.1 (local mode).
#include <cstdio>
#include <stdexcept>

#include "app/launcher/game_effects.h"
#include "app/launcher/launch_options.h"
#include "app/launcher/launcher.h"
#include "app/launcher/run.h"
#include "game/board/board_player.h"
#include "platform/log.h"

using namespace zorvex;
using namespace zorvex::launcher;

int main(int argc, char** argv) {
    LaunchOptions options;
    try {
        options = ParseLaunchOptions(argc, argv, Program::Game);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "zorvex: %s\n", e.what());
        return 2;
    }
    if (options.help) {
        std::fputs(LaunchUsage(Program::Game).c_str(), stdout);
        return 0;
    }
    const Printer print = [](const std::string& line) {
        std::fputs((line + "\n").c_str(), stdout);
        std::fflush(stdout);
    };
    // A headless run prints its own readable lines; the game's log stays for --verbose.
    if (options.headless && !options.verbose) Log::setMinimumLevel(LogLevel::Error);

    Launcher app(options, FindAssetsFolder(std::string(ZORVEX_SOURCE_DIR) + "/assets"));
    if (!app.start()) {
        std::fprintf(stderr, "zorvex: %s\n", app.error().c_str());
        return app.windowFailed() ? Launcher::EXIT_NO_WINDOW : 1;
    }
    if (app.localServer()) print("local mode: game server on " + app.serverUrl());
    app.scenes().loadScene(kStartScene);

    std::unique_ptr<board::BoardPlayer> player;
    if (options.demo) {
        board::BoardPlayer::Options p;
        p.rounds = 2;
        p.print = print;
        // The demo shows every kind of tap: the first tile is taken back and placed again, the
        // undo offer is declined, the summary is read and the next round begins.
        p.takeBack = true;
        p.takeUndo = false;
        player = std::make_unique<board::BoardPlayer>(app.automation(), p);
        print("demo: a scripted player signs in and plays two rounds");
    }
    const RunResult r = options.headless ? RunHeadless(app, player.get(), print, player ? kDefaultDemoShot : kDefaultShot) : RunWindow(app, player.get(), print);
    if (player && !player->results().empty()) {
        const auto& last = player->results().back();
        print(std::string("result: ") + (last.won ? "won" : "round over") + " with " + std::to_string(last.score) +
              " of 33 slots filled in " + std::to_string(player->moves()) + " moves");
    }
    if (!r.screenshot.empty()) print("screenshot: " + r.screenshot);
    return r.exitCode;
}
