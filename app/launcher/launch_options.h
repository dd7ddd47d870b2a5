#pragma once
// The command line shared by the game (zorvex) and the headless player (zorvex-bot).
//
//   zorvex [--headless] [--demo] [--server URL] [--data DIR] [--screenshot FILE [--after SECONDS]]
//          [--seconds N] [settings flags...]
//   zorvex-bot [--server URL] [--data DIR] [--rounds N] [--seconds N] [--screenshot FILE]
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
    std::vector<std::string> links;  // --link URL: opened as a phone hands a tapped link to the app
};

// Which flags a program takes beyond the common ones.
enum class Program { Game, Bot };

// Reads the command line (argv[0] excluded). Throws std::invalid_argument with a readable
// message for an unknown flag, a flag without its value or a value out of range.
LaunchOptions ParseLaunchOptions(int argc, const char* const* argv, Program program);

// The --help text.
std::string LaunchUsage(Program program);

}  // namespace zorvex::launcher
