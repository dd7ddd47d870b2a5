/*
 * Plays challenges by script: launch options become the player's settings, then a loop alternates
 * one player step with one game frame until the player is done or real time runs out, and the
 * outcome is printed and turned into an exit status.
 */
#include "tools/zorvex-bot/challenge_bot.h"

#include <chrono>

#include "home/menu/challenge_player.h"

namespace zorvex::launcher {

int RunChallengeBot(Launcher& app, const Printer& print) {
    const LaunchOptions& o = app.options();
    home::ChallengePlayer::Options p;
    p.challenge = o.challenge;
    p.wager = o.wager;
    p.accept = o.accept;
    p.waitSeconds = o.waitTurn;
    if (o.signInByUserName) p.board.signIn = startup::StartupPlayer::Route::UserName;
    // A rescue name that does not parse falls back to Coins; takeUndo is derived from the parsed
    // value, so it has to be set after this.
    p.board.rescue = board::BoardPlayer::ParseRescue(o.rescue).value_or(board::BoardPlayer::Rescue::Coins);
    p.board.takeUndo = p.board.rescue != board::BoardPlayer::Rescue::None;
    p.board.print = print;
    home::ChallengePlayer player(app.automation(), p);

    using Steady = std::chrono::steady_clock;
    const auto end = Steady::now() + std::chrono::duration<double>(o.seconds.value_or(600));
    while (!player.done() && Steady::now() < end) {
        player.step();
        app.automation().frame();
    }
    std::string slots;
    for (const auto& label : player.slotLabels())
        if (!label.empty()) slots += (slots.empty() ? "" : ", ") + label;
    print("challenges: " + std::to_string(player.challengesSent()) + " sent, " + std::to_string(player.accepted()) +
          " accepted, " + std::to_string(player.roundsStarted()) + " rounds played; slots: " +
          (slots.empty() ? std::string("none") : slots));
    // Taken before the outcome is judged, so a failed or timed-out run leaves its picture too.
    if (!o.screenshot.empty() && SaveShot(app, o.screenshot, print)) print("screenshot: " + o.screenshot);
    // Tested before the timeout: a player that gave up returns 1, one still busy at the deadline
    // returns 3.
    if (player.failed()) {
        print("the scripted player gave up: " + player.failure());
        return 1;
    }
    if (!player.done()) {
        print("stopped: out of time");
        return 3;
    }
    return 0;
}

}  // namespace zorvex::launcher
