#pragma once
// A headless game started the way the zorvex program starts it (the launcher), in a fresh
// data folder, with the scripted player ready to drive it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game/board/board_control.h"
#include "game/board/board_player.h"
#include "game/tutorial/tutorial.h"
#include "app/launcher/game_effects.h"
#include "app/launcher/launcher.h"
#include "net/connection/connection.h"
#include "platform/paths.h"
#include "server/accounts/code_sender.h"
#include "server/main/game_server.h"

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

// Starts a headless game on `data` with no scene open yet, for a test that opens the screen it
// needs itself; extra flags as on the command line (settings flags too).
inline std::unique_ptr<launcher::Launcher> StartGameWithoutScene(const DataFolder& data, std::vector<std::string> flags = {}) {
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
    return app;
}

// Starts a headless game on `data` at its start scene, as the zorvex program does.
inline std::unique_ptr<launcher::Launcher> StartGame(const DataFolder& data, std::vector<std::string> flags = {}) {
    auto app = StartGameWithoutScene(data, std::move(flags));
    if (app) app->scenes().loadScene(launcher::kStartScene);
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

// Starts one exchange with the server and waits (up to 30 s of game time) for its answer.
template <class Start>
ConnectionResponse Call(scene::Automation& ui, Start start) {
    auto got = std::make_shared<std::optional<ConnectionResponse>>();
    start([got](ConnectionResponse r) { *got = std::move(r); });
    EXPECT_TRUE(ui.waitUntil([&] { return got->has_value(); }, 30));
    return got->value_or(ConnectionResponse{});
}

// The signed-in user's record, fetched and installed as the session's.
inline FullUserPayload InstallUserRecord(scene::Automation& ui) {
    ConnectionResponse info = Call(ui, [](auto cb) { Connection::GetUserInfo(cb); });
    const auto* user = info.dataAs<FullUserPayload>();
    EXPECT_NE(user, nullptr) << info.message.value_or("");
    Connection::fetchResponse(info);
    return user ? *user : FullUserPayload{};
}

// A confirmed phone account with a chosen name on the local server, signed in; its record.
inline FullUserPayload SignUpPlayer(launcher::Launcher& app, const std::string& phone, const std::string& name) {
    scene::Automation& ui = app.automation();
    Call(ui, [&](auto cb) { Connection::NewSignup(phone, cb); });
    Call(ui, [&](auto cb) { Connection::ValidatePhone(phone, cb); });
    const auto code = app.localServer()->outbox()->latestFor(phone);
    EXPECT_TRUE(code.has_value());
    Call(ui, [&](auto cb) { Connection::ConfirmCode(phone, code.value_or(""), cb); });
    EXPECT_TRUE(Call(ui, [&](auto cb) { Connection::UpdateUsername(name, cb); }).hasData());
    return InstallUserRecord(ui);
}

// The game screen is up with a round ready to spin (on a new device: the tutorial round).
inline bool FirstRoundReady() {
    return board::BoardControl::instance && board::BoardControl::State() == board::GameState::Playing &&
           !board::BoardControl::IsGenerating() && board::BoardControl::instance->currentNumber == 0;
}

// The game screen is up with a real round (not the tutorial) ready to spin.
inline bool RoundReady() { return FirstRoundReady() && !tutorial::Tutorial::IsActive(); }

}  // namespace zorvex::e2e
