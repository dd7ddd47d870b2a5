/*
 * Picks the data folder from the override or the environment and creates it on request. The
 * override is shared under a mutex; the choice is made anew on each call, so a changed override
 * takes effect at the next one.
 */
#include "platform/paths.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

#include "platform/log.h"

namespace zorvex {
namespace {

struct State {
    std::mutex mutex;
    std::filesystem::path override;
};

State& state() {
    static State s;
    return s;
}

std::filesystem::path defaultFolder() {
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        std::filesystem::path base(xdg);
        if (base.is_absolute()) return base / "zorvex";
    }
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".local/share/zorvex";
    return std::filesystem::current_path() / "zorvex-data";
}

}  // namespace

std::filesystem::path dataFolder() {
    std::filesystem::path folder;
    {
        // The lock covers just the copy, not the file system work and logging below.
        std::lock_guard lock(state().mutex);
        folder = state().override;
    }
    if (folder.empty()) folder = defaultFolder();
    std::error_code error;
    // The error_code overload reports failure without throwing; the path is returned even then.
    std::filesystem::create_directories(folder, error);
    if (error) Log::error("Cannot create the data folder " + folder.string() + ": " + error.message());
    return folder;
}

void setDataFolder(std::filesystem::path folder) {
    std::lock_guard lock(state().mutex);
    state().override = std::move(folder);
}

}  // namespace zorvex
