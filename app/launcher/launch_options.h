#pragma once
// The command line shared by the game (zorvex) and the headless player (zorvex-bot).
//
//   zorvex [--headless] [--demo] [--server URL] [--data DIR] [--screenshot FILE [--after SECONDS]]
//          [--seconds N] [settings flags...]
//   zorvex-bot [--server URL] [--data DIR] [--rounds N] [--rescue none|coins|shop|video] [--seconds N]
//              [--screenshot FILE] [--challenge NAME [--wager N]] [--accept] [--wait-turn SECONDS]
//
// Settings flags (--server, --build, ...) go to AppSettings::ApplyCommandLine first; what is
// left is read here.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex::launcher {

struct LaunchOptions {
    bool help = false;
    bool headless = false;
    bool demo = false;       // the scripted player drives the demo round
    bool verbose = false;    // the game's own log lines on stderr too
    std::string dataDir;     // empty: the platform's data folder
    std::string screenshot;  // PNG to save (headless demo: at the end of the round)
    std::optional<double> after;  // game seconds before the screenshot is taken
    std::optional<double> seconds;  // bound of the run in real seconds
    int rounds = 1;          // rounds the scripted player plays (zorvex-bot)
    bool signInByUserName = false;  // zorvex-bot --sign-in username (default: phone)
    std::string rescue = "coins";  // how the scripted player takes an undo (zorvex-bot --rescue)
    // zorvex-bot's challenges: a player to challenge by name, the wager, accepting the
    // challenges that await, and how long to wait on the menu for the opponent's turn.
    std::string challenge;
    int wager = 1;
    bool accept = false;
    double waitTurn = 0;
    bool challenges() const { return !challenge.empty() || accept || waitTurn > 0; }
    // Headless local mode: the local server's clock moves with the game's time (which runs
    // ahead of the wall clock), so its timed windows (a speed play's 33 s) pass as the game
    // sees them. Tests and screenshots set it; no flag.
    bool serverOnGameTime = false;
    // The window's size in pixels (--window WxH); headless, the size of the window it stands
    // for. Wider than tall gets the wide layout.
    int windowWidth = 540, windowHeight = 960;
    std::vector<std::string> links;  // --link URL: opened as a phone hands a tapped link to the app
    std::string photo;       // the picture the sandbox photo album offers (empty: the setting's)
    std::string contacts;    // the sandbox address book's file (empty: the setting's)
};

// Which flags a program takes beyond the common ones.
enum class Program { Game, Bot };

// Reads the command line (argv[0] excluded). Throws std::invalid_argument with a readable
// message for an unknown flag, a flag without its value or a value out of range.
LaunchOptions ParseLaunchOptions(int argc, const char* const* argv, Program program);

// The --help text.
std::string LaunchUsage(Program program);

}  // namespace zorvex::launcher
