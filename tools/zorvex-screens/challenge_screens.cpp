// The challenge row with one slot in each state (and an empty one), headless: a scene of its own
// over the game's start, with the player's challenges set directly.
#include "tools/zorvex-screens/challenge_screens.h"

#include <filesystem>
#include <random>
#include <unistd.h>

#include "app/launcher/launch_options.h"
#include "game/session/game.h"
#include "home/challenges/challenge_slots_control.h"
#include "platform/scene/layout_file.h"
#include "tools/screens_session.h"

namespace zorvex::launcher {
namespace {

ChallengeActivePayload challenge(std::string id, std::string status, std::int32_t challenger, std::int32_t opponent,
                                 std::vector<int> challengerScores = {}, std::vector<int> opponentScores = {}) {
    ChallengeActivePayload c;
    c.id = std::move(id);
    c.status = std::move(status);
    c.challenger_id = challenger;
    c.opponent_id = opponent;
    c.undo_wager = "2";
    for (int s : challengerScores) c.rounds.push_back({"r", "", challenger, std::to_string(s)});
    for (int s : opponentScores) c.rounds.push_back({"r", "", opponent, std::to_string(s)});
    return c;
}

}  // namespace

int ChallengeScreens(const std::string& out, const Printer& print) {
    const std::filesystem::path data = tools::ScratchDataFolder("zorvex-challenge-screens-");
    int status = 0;
    {
        std::vector<std::string> args{"zorvex", "--data", data.string(), "--headless"};
        LaunchOptions o = tools::GameOptions(args);
        Launcher app(o, FindAssetsFolder(std::string(ZORVEX_SOURCE_DIR) + "/assets"));
        if (!app.start()) {
            print("zorvex-screens: " + app.error());
            return 1;
        }
        scene::Automation& ui = app.automation();
        ui.advance(1);
        scene::Node& canvas = app.scenes().createScene("ChallengeRows").createRoot("Canvas");
        canvas.addComponent<scene::Canvas>();
        canvas.addComponent<scene::Image>().color = scene::Color::rgba8(18, 70, 150);
        constexpr std::int32_t me = 7;
        if (!Game::payload().user) Game::payload().user.emplace();
        Game::payload().user->id = me;
        const std::vector<std::vector<ChallengeActivePayload>> rows = {
            {challenge("a", "ACTIVE", 9, me, {40}), challenge("b", "ACTIVE", me, 9, {40}),
             challenge("c", "REQUESTED", me, 8), challenge("d", "REQUESTED", 8, me)},
            {challenge("e", "ACTIVE", me, 9, {90, 90, 90}, {10, 10, 10}),
             challenge("f", "ACTIVE", me, 9, {10, 10, 10}, {90, 90, 90}), challenge("g", "DECLINED", me, 8)},
        };
        float y = -300;
        for (const auto& row : rows) {
            scene::Node* made = scene::Resources::instantiate(home::ChallengeSlotsControl::kPrefab, &canvas);
            if (!made) return 1;
            made->transform().anchorMin = made->transform().anchorMax = {0.5f, 1};
            made->transform().anchoredPosition = {0, y};
            y -= 400;
            ui.frames(1);
            home::ChallengeSlotsControl::SetActiveChallenges(row);
        }
        ui.advance(2);
        const std::string file = out + "/challenge_slot_states.png";
        if (SaveShot(app, file, print)) print("wrote " + file);
        else status = 1;
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return status;
}

}  // namespace zorvex::launcher
