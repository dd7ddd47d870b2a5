// Headless frame cost of the main menu (input, update, late update with layout, end of frame; no
// drawing) with 1,000 past winners on the daily board: standing still, and scrolled a little every
// frame the way a finger drags the list, which moves rows out of view and hands them to the entries
// coming in. The goal is under 1 % of a 16.7 ms frame. Also the cost of filling the board.
//
//   build/release/bench/menu_bench        (from the repository root, or with ZORVEX_ASSETS)
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/dialogs/dialog_registry.h"
#include "app/widgets/portrait_control.h"
#include "game/session/game.h"
#include "home/leaderboards/leaderboard_control.h"
#include "home/menu/menu_control.h"
#include "home/menu/register_menu.h"
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/memory_preferences.h"
#include "platform/preferences.h"
#include "platform/scene/layout_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/sim/headless_ui.h"

namespace {

using namespace zorvex;
using namespace zorvex::home;

std::vector<LeaderboardEntryPayload> winners(int n) {
    std::vector<LeaderboardEntryPayload> out;
    for (int i = 0; i < n; ++i) {
        LeaderboardEntryPayload e;
        e.user = UserPayload{};
        e.user->id = i + 1;
        e.user->username = "player" + std::to_string(i + 1);
        e.score = 5000 - i;
        e.amount = "$25";
        e.date = "Tue, December 22nd at 9:00 AM";
        e.yourScore = i % 200;
        out.push_back(std::move(e));
    }
    return out;
}

struct Menu {
    SimClock clock;
    Engine engine{clock};
    sim::HeadlessUi ui{engine};
    bool ok = false;

    Menu() {
        Log::setMinimumLevel(LogLevel::Error);
        Preferences::install(std::make_unique<MemoryPreferences>());
        RegisterDialogControllers();
        if (!scene::ComponentRegistry::has("PortraitControl")) PortraitControl::registerType();
        RegisterMenuControllers();
        Game::ResetState();
        ui.scenes().loadScene("main_menu");
        engine.tick(1 / 60.);
        engine.tick(1 / 60.);
        ok = LeaderboardControl::instance && menu::instance;
        if (!ok) return;
        // Measured without the feed download the menu makes once a minute.
        menu::instance->updatingScores = true;
        LeaderboardControl::Show(LeaderboardType::Daily, false);
        LeaderboardControl::SetList(LeaderboardType::Daily, winners(1000), {}, "25");
        engine.tick(1 / 60.);
    }
    LeaderboardListControl& daily() { return *LeaderboardControl::instance->daily.list; }
};

void MenuFrame(benchmark::State& state, bool scrolling) {
    Menu m;
    if (!m.ok) {
        state.SkipWithError("the menu layout did not load (run from the repository root or set ZORVEX_ASSETS)");
        return;
    }
    auto* scroll = m.daily().node().getComponent<scene::ScrollRect>();
    const float end = m.daily().rowHeight() * 995;
    for (auto _ : state) {
        if (scrolling) {
            if (m.daily().scrolled() >= end) scroll->setVerticalNormalizedPosition(1);
            scroll->scrollBy({0, 37});
        }
        m.engine.tick(1 / 60.);
    }
    state.counters["rows_made"] = static_cast<double>(m.daily().rowsMade());
    state.counters["entries"] = static_cast<double>(m.daily().count());
}
BENCHMARK_CAPTURE(MenuFrame, still, false);
BENCHMARK_CAPTURE(MenuFrame, scrolled_every_frame, true);

void FillDailyBoard(benchmark::State& state) {
    Menu m;
    if (!m.ok) {
        state.SkipWithError("the menu layout did not load");
        return;
    }
    const auto a = winners(1000);
    for (auto _ : state) LeaderboardControl::SetList(LeaderboardType::Daily, a, {}, "25");
}
BENCHMARK(FillDailyBoard);

}  // namespace

BENCHMARK_MAIN();
