// Headless frame cost of the dialog window: one engine frame (input, update, routines, late
// update and layout; nothing is drawn) with the dialog service running, with and without an
// open dialog, and the cost of building a dialog and closing it again.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/dialogs/popup_window_control.h"
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene/layout_file.h"
#include "platform/sim/headless_ui.h"

namespace zorvex {
namespace {

using W = PopupWindowControl;

struct Game {
    Game() : engine(clock), ui(engine) {
        ui.scenes().createScene("main_menu");
        W::instance();
        ui.automation().waitUntil([] { return PopupWindow::instance != nullptr; }, 2.0);
    }
    SimClock clock;
    Engine engine;
    sim::HeadlessUi ui;
};

// The repository's assets: ZORVEX_ASSETS when set, else the first "assets" folder found from
// the working directory or the program's folder upwards.
bool setAssets() {
    if (const char* env = std::getenv("ZORVEX_ASSETS"); env && *env) return true;
    std::error_code ec;
    for (std::filesystem::path start : {std::filesystem::current_path(ec), std::filesystem::read_symlink("/proc/self/exe", ec)}) {
        for (std::filesystem::path p = start; !p.empty() && p != p.root_path(); p = p.parent_path()) {
            if (std::filesystem::exists(p / "assets/layouts/popup_window.json")) {
                scene::Resources::setRoot((p / "assets").string());
                return true;
            }
        }
    }
    return false;
}

void BM_FrameNoDialog(benchmark::State& state) {
    Game game;
    for (auto _ : state) game.engine.tick(1.0 / 60);
}
BENCHMARK(BM_FrameNoDialog);

void BM_FrameWithSimpleDialog(benchmark::State& state) {
    Game game;
    W::ShowSimpleDialog("Sorry", "There appears to be a problem with your connection.", {}, "Okay", W::NONE);
    game.ui.automation().advance(0.5);
    for (auto _ : state) game.engine.tick(1.0 / 60);
    if (!PopupWindow::IsVisible()) state.SkipWithError("the dialog closed");
}
BENCHMARK(BM_FrameWithSimpleDialog);

void BM_FrameWithSignUpForm(benchmark::State& state) {
    Game game;
    W::ShowSignUp({}, {}, {}, W::NONE);
    game.ui.automation().advance(0.5);
    for (auto _ : state) game.engine.tick(1.0 / 60);
}
BENCHMARK(BM_FrameWithSignUpForm);

void BM_FrameWithStackedCopy(benchmark::State& state) {
    Game game;
    W::ShowSimpleDialog("Below", "waiting", {}, {}, W::NONE);
    W::ShowSimpleDialog("Error", "Unknown Error", {}, {}, W::NEW_INSTANCE);
    game.ui.automation().advance(0.5);
    for (auto _ : state) game.engine.tick(1.0 / 60);
}
BENCHMARK(BM_FrameWithStackedCopy);

void BM_ShowAndCloseSimpleDialog(benchmark::State& state) {
    Game game;
    for (auto _ : state) {
        W::ShowSimpleDialog("Sorry", "There appears to be a problem with your connection.", {}, "Okay", W::NONE);
        PopupWindow::Close();
    }
}
BENCHMARK(BM_ShowAndCloseSimpleDialog);

}  // namespace
}  // namespace zorvex

int main(int argc, char** argv) {
    if (!zorvex::setAssets()) {
        zorvex::Log::error("dialog_bench: no assets folder found (run it from the repository or set ZORVEX_ASSETS)");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
