#pragma once
// What the screenshot tools share to start a game of their own: a printer to standard output, a
// fresh data folder, and launch options parsed from arguments as the game's command line.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/launcher/launch_options.h"
#include "app/launcher/run.h"

namespace zorvex::tools {

// Prints each line on standard output at once.
inline launcher::Printer StdoutPrinter() {
    return [](const std::string& line) {
        std::fputs((line + "\n").c_str(), stdout);
        std::fflush(stdout);
    };
}

// A new, empty folder under the temporary folder: `prefix`, the process id and a random number.
inline std::filesystem::path ScratchDataFolder(const std::string& prefix) {
    std::random_device rd;
    const std::filesystem::path data = std::filesystem::temp_directory_path() /
                                       (prefix + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(data);
    return data;
}

// `args` (with the program name first) read as the game's command line.
inline launcher::LaunchOptions GameOptions(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    return launcher::ParseLaunchOptions(static_cast<int>(argv.size()), argv.data(), launcher::Program::Game);
}

}  // namespace zorvex::tools
