#pragma once
// The run loops of the game and the headless player, over a started Launcher.
#include <functional>
#include <string>

#include "game/board/board_player.h"
#include "app/launcher/launcher.h"

namespace zorvex::launcher {

// Where a screenshot goes when none was named.
inline constexpr const char* kDefaultDemoShot = "build/demo.png";
inline constexpr const char* kDefaultShot = "build/zorvex.png";
// Real seconds a scripted run may take when --seconds does not say.
inline constexpr double kDefaultDemoSeconds = 120;

struct RunResult {
    int exitCode = 0;
    bool timedOut = false;
    std::string screenshot;  // the file written, empty when none
    double realSeconds = 0;
};

using Printer = std::function<void(const std::string&)>;

// Headless with the scripted player (when `player` is given): plays until it is done, the real
// time runs out or --after passes, then saves the screenshot. Without a player: runs --after
// game seconds (default 3) and saves the screenshot: --screenshot FILE, else `defaultShot`
// (empty: none).
RunResult RunHeadless(Launcher& app, board::BoardPlayer* player, const Printer& print, const std::string& defaultShot);

// The window: the real-time loop until it is closed (or --seconds pass); with --screenshot it
// saves what the window shows after --after seconds and closes. With a player, the player taps
// in the window.
RunResult RunWindow(Launcher& app, board::BoardPlayer* player, const Printer& print);

// Saves the scenes as a PNG (making the folder); false after printing why.
bool SaveShot(Launcher& app, const std::string& file, const Printer& print);

}  // namespace zorvex::launcher
