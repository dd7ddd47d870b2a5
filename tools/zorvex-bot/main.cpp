// The headless player: the real client code on the headless platform, driven by the game
// screen's scripted player (spin, the middle of the legal slots, the undo offer, the summary). For tests, demos
// and load. Bounded by --rounds and --seconds; prints each move and a summary.
//
// A new player signs in through the start screen first, by phone or by user name.
//
//   zorvex-bot [--server URL] [--data DIR] [--rounds N] [--rescue none|coins|shop|video]
//              [--sign-in phone|username] [--seconds N]
//              [--screenshot FILE] [--challenge NAME [--wager N]] [--accept] [--wait-turn SECONDS]
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "app/launcher/game_effects.h"
#include "app/launcher/launch_options.h"
#include "app/launcher/launcher.h"
#include "app/launcher/run.h"
#include "game/board/board_player.h"
#include "platform/log.h"
#include "tools/zorvex-bot/challenge_bot.h"

using namespace zorvex;
using namespace zorvex::launcher;

int main(int argc, char** argv) {
    LaunchOptions options;
    try {
        options = ParseLaunchOptions(argc, argv, Program::Bot);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "zorvex-bot: %s\n", e.what());
        return 2;
    }
    if (options.help) {
        std::fputs(LaunchUsage(Program::Bot).c_str(), stdout);
        return 0;
    }
    // Each round gets its share of the time unless --seconds says otherwise.
    if (!options.seconds)
        options.seconds = options.challenges() ? 600.0 + options.waitTurn : std::min(3600.0, 30.0 + 90.0 * options.rounds);
    if (!options.verbose) Log::setMinimumLevel(LogLevel::Error);
    const Printer print = [](const std::string& line) {
        std::fputs((line + "\n").c_str(), stdout);
        std::fflush(stdout);
    };

    Launcher app(options, FindAssetsFolder(std::string(ZORVEX_SOURCE_DIR) + "/assets"));
    if (!app.start()) {
        std::fprintf(stderr, "zorvex-bot: %s\n", app.error().c_str());
        return 1;
    }
    print(std::string(app.localServer() ? "local mode: " : "server: ") + app.serverUrl());
    app.scenes().loadScene(kStartScene);
    if (options.challenges()) return RunChallengeBot(app, print);

    board::BoardPlayer::Options p;
    p.rounds = options.rounds;
    if (options.signInByUserName) p.signIn = startup::StartupPlayer::Route::UserName;
    p.rescue = board::BoardPlayer::ParseRescue(options.rescue).value_or(board::BoardPlayer::Rescue::Coins);
    p.takeUndo = p.rescue != board::BoardPlayer::Rescue::None;
    p.print = print;
    board::BoardPlayer player(app.automation(), p);
    // The picture only when asked for: a load run does not need one per bot.
    const RunResult r = RunHeadless(app, &player, print, "");

    const auto& results = player.results();
    int best = 0, total = 0, wins = 0, undos = 0;
    for (const auto& round : results) {
        best = std::max(best, round.score);
        total += round.score;
        wins += round.won ? 1 : 0;
        undos += round.undosUsed;
    }
    char line[256];
    std::snprintf(line, sizeof line,
                  "summary: %zu of %d rounds played, %d moves, best %d, average %.1f slots, %d won, %d undos used, %.2f s",
                  results.size(), options.rounds, player.moves(), best,
                  results.empty() ? 0.0 : static_cast<double>(total) / static_cast<double>(results.size()), wins, undos,
                  r.realSeconds);
    print(line);
    std::snprintf(line, sizeof line, "rescues (%s): %d shop purchases started, %d advertisements started", options.rescue.c_str(),
                  player.purchasesStarted(), player.videosStarted());
    print(line);
    if (!r.screenshot.empty()) print("screenshot: " + r.screenshot);
    return r.exitCode;
}
