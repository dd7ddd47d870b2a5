#pragma once
// A headless game started the way the zorvex program starts it (the launcher), in a fresh
// data folder, with the scripted player ready to drive it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/board/board_control.h"
#include "game/board/board_player.h"
#include "game/tutorial/tutorial.h"
#include "app/launcher/game_effects.h"
#include "app/launcher/launcher.h"
#include "platform/paths.h"

namespace zorvex::e2e {

class DataFolder {
public:
    DataFolder() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("zorvex-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~DataFolder() {
        setDataFolder({});
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::filesystem::path SourceAssets() { return std::filesystem::path(ZORVEX_SOURCE_DIR) / "assets"; }

// Starts a headless game on `data`; extra flags as on the command line (settings flags too).
inline std::unique_ptr<launcher::Launcher> StartGame(const DataFolder& data, std::vector<std::string> flags = {}) {
    std::vector<std::string> args{"zorvex", "--headless", "--data", data.path().string()};
    args.insert(args.end(), flags.begin(), flags.end());
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    launcher::LaunchOptions o =
        launcher::ParseLaunchOptions(static_cast<int>(argv.size()), argv.data(), launcher::Program::Game);
    auto app = std::make_unique<launcher::Launcher>(o, SourceAssets());
    if (!app->start()) {
        ADD_FAILURE() << "the game did not start: " << app->error();
        return nullptr;
    }
    app->scenes().loadScene(launcher::kStartScene);
    return app;
}

// Lets the player act frame by frame until it is done or `gameSeconds` have passed.
inline void Play(launcher::Launcher& app, board::BoardPlayer& player, double gameSeconds = 900) {
    const double end = app.clock().time() + gameSeconds;
    while (!player.done() && app.clock().time() < end) {
        player.step();
        app.automation().frame();
    }
}

// When a speed play offer is up (the 10th tile earns one), saves it for later or skips it, as a
// player keeping to the board does.
inline void PutAwaySpeedPlayOffer(scene::Automation& ui) {
    auto offered = [] { return board::TopDialog() && board::TopDialog()->title == "SPEED PLAY!"; };
    if (!ui.waitUntil(offered, 0.2)) return;
    ui.advance(0.6);
    if (auto d = board::TopDialog())
        for (const auto& b : d->buttons)
            if (b.label == "SAVE FOR LATER" || b.label == "SKIP") ui.tapAt(b.node->worldRect().center());
    ui.advance(0.4);
}

// The game screen is up with a round ready to spin (on a new device: the tutorial round).
inline bool FirstRoundReady() {
    return board::BoardControl::instance && board::BoardControl::State() == board::GameState::Playing &&
           !board::BoardControl::IsGenerating() && board::BoardControl::instance->currentNumber == 0;
}

// The game screen is up with a real round (not the tutorial) ready to spin.
inline bool RoundReady() { return FirstRoundReady() && !tutorial::Tutorial::IsActive(); }

}  // namespace zorvex::e2e
