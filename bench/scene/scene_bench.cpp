// Headless frame cost of the scene graph: input, update, late update with layout, end of frame
// (no drawing), for the demo layout and for a screen of 1,000 text nodes; and the cost of
// drawing a frame of the demo layout whose backdrop shapes drift, painted whole or only where it
// changed (software renderer, 540 x 960); and the window's check on every frame (draw list and
// signature).
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/scene/layout_file.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/sim/headless_ui.h"
#include "tools/zorvex-view/demo_control.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace zorvex;
using namespace zorvex::scene;

struct World {
    SimClock clock;
    Engine engine{clock};
    sim::HeadlessUi ui{engine};
};

void DemoFrame(benchmark::State& state) {
    // Assets from ZORVEX_ASSETS or ./assets: run from the repository root.
    view::DemoControl::registerType();
    World w;
    w.ui.scenes().loadScene("demo");
    w.engine.tick(1 / 60.);
    w.engine.tick(1 / 60.);
    if (!w.ui.scenes().find("Canvas/Panel")) {
        state.SkipWithError("demo layout did not load (run from the repository root or set ZORVEX_ASSETS)");
        return;
    }
    for (auto _ : state) w.engine.tick(1 / 60.);
}
BENCHMARK(DemoFrame);

// A 20 x 50 grid of labels inside layout groups; `changing` rewrites every label each frame.
void TextGrid(benchmark::State& state, bool changing) {
    World w;
    Node& canvas = w.ui.scenes().createScene("Grid").createRoot("Canvas");
    canvas.addComponent<Canvas>();
    Node* grid = canvas.addChild("Grid");
    grid->transform().anchorMin = {0, 0};
    grid->transform().anchorMax = {1, 1};
    grid->transform().sizeDelta = {0, 0};
    auto& columns = grid->addComponent<HorizontalLayoutGroup>();
    columns.childControlWidth = columns.childControlHeight = true;
    columns.childForceExpandWidth = columns.childForceExpandHeight = true;
    std::vector<Text*> texts;
    for (int c = 0; c < 20; ++c) {
        Node* col = grid->addChild("Column" + std::to_string(c));
        auto& rows = col->addComponent<VerticalLayoutGroup>();
        rows.childControlWidth = rows.childControlHeight = true;
        rows.childForceExpandWidth = rows.childForceExpandHeight = true;
        for (int r = 0; r < 50; ++r) {
            Node* cell = col->addChild("Cell" + std::to_string(r));
            auto& t = cell->addComponent<Text>();
            t.setFontSize(18);
            t.setText("<b>" + std::to_string(r * 20 + c) + "</b> pts");
            texts.push_back(&t);
        }
    }
    w.engine.tick(1 / 60.);
    int frame = 0;
    for (auto _ : state) {
        if (changing) {
            ++frame;
            for (std::size_t i = 0; i < texts.size(); ++i) texts[i]->setText(std::to_string(frame + static_cast<int>(i)) + " pts");
        }
        w.engine.tick(1 / 60.);
    }
    state.counters["texts"] = static_cast<double>(texts.size());
}
BENCHMARK_CAPTURE(TextGrid, steady, false);
BENCHMARK_CAPTURE(TextGrid, every_label_changes, true);

enum class Repaint { Whole, OnlyChanges, AsTheWindow };

// One drawn frame after two of the backdrop's shapes drifted a step: painted whole, only where
// it changed, or as the window does it (one draw list for the signature and the repaint, copies
// on whole pixels).
void DriftRepaint(benchmark::State& state, Repaint mode) {
    view::DemoControl::registerType();
    World w;
    w.ui.scenes().loadScene("demo");
    w.ui.automation().frames(2);
    w.ui.automation().advance(0.5);
    if (!w.ui.scenes().find("Canvas/Panel")) {
        state.SkipWithError("demo layout did not load (run from the repository root or set ZORVEX_ASSETS)");
        return;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!r) {
        state.SkipWithError("no software renderer");
        return;
    }
    Node* shapes[] = {w.ui.scenes().find("Canvas/Backdrop/Shape1"), w.ui.scenes().find("Canvas/Backdrop/Shape2")};
    if (!shapes[0] || !shapes[1]) {
        state.SkipWithError("the demo layout has no backdrop shapes");
        return;
    }
    float painted = 0;
    {
        sdl::SceneRenderer renderer(r);
        renderer.wholePixels = mode == Repaint::AsTheWindow;
        renderer.drawChanges(w.ui.scenes(), true);
        std::uint64_t shown = 0;
        for (auto _ : state) {
            state.PauseTiming();
            for (Node* shape : shapes) {
                Vec2& p = shape->transform().anchoredPosition;
                p = Vec2{p.x + 1, p.y - 1};
            }
            w.ui.automation().frames(1);
            state.ResumeTiming();
            if (mode == Repaint::AsTheWindow) {
                const std::vector<DrawItem> items = w.ui.scenes().drawList();
                const std::uint64_t sig = sdl::SceneRenderer::signature(w.ui.scenes(), items);
                if (sig != shown) painted += renderer.drawChanges(w.ui.scenes(), items, false);
                shown = sig;
            } else if (mode == Repaint::OnlyChanges) {
                painted += renderer.drawChanges(w.ui.scenes(), false);
            } else {
                renderer.draw(w.ui.scenes());
            }
            SDL_RenderPresent(r);
        }
    }
    state.counters["painted_share"] = mode != Repaint::Whole ? painted / static_cast<float>(state.iterations()) : 1.0;
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
}
BENCHMARK_CAPTURE(DriftRepaint, whole, Repaint::Whole);
BENCHMARK_CAPTURE(DriftRepaint, only_changes, Repaint::OnlyChanges);
BENCHMARK_CAPTURE(DriftRepaint, as_the_window, Repaint::AsTheWindow);

// What the window checks on every frame, drawn or not: the draw list and its signature.
void FrameSignature(benchmark::State& state) {
    view::DemoControl::registerType();
    World w;
    w.ui.scenes().loadScene("demo");
    w.ui.automation().frames(2);
    if (!w.ui.scenes().find("Canvas/Panel")) {
        state.SkipWithError("demo layout did not load (run from the repository root or set ZORVEX_ASSETS)");
        return;
    }
    std::uint64_t sig = 0;
    std::size_t count = 0;
    for (auto _ : state) {
        const std::vector<DrawItem> items = w.ui.scenes().drawList();
        sig ^= sdl::SceneRenderer::signature(w.ui.scenes(), items);
        count = items.size();
    }
    benchmark::DoNotOptimize(sig);
    state.counters["items"] = static_cast<double>(count);
}
BENCHMARK(FrameSignature);

}  // namespace

BENCHMARK_MAIN();
