#pragma once
// Where the game keeps its files on this device.
#include <filesystem>

namespace zorvex {

// The user data folder, created on first use: the folder set with setDataFolder() (the
// command line's --data DIR), else $XDG_DATA_HOME/zorvex, else ~/.local/share/zorvex.
std::filesystem::path dataFolder();
// Overrides the data folder; an empty path goes back to the default.
void setDataFolder(std::filesystem::path folder);

}  // namespace zorvex
