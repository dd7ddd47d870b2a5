// Opens a scene of the game's layouts in a window, or renders it to a PNG without a display.
//
//   zorvex-view [--scene demo] [--screenshot FILE [--after FRAMES]] [--size WIDTHxHEIGHT]
//               [--assets DIR] [--seconds S] [--capture FILE] [--tap PATH]... [--type PATH=TEXT]...
//
// With --screenshot it runs FRAMES frames (default 30) headless and saves the picture; without
// it, it opens the window until it is closed (or for S seconds). --capture saves what the window
// shows after FRAMES frames, then closes it. --tap and --type drive the headless screenshot
// first, through the automation API (in the order given).
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene/layout_file.h"
#include "platform/sdl/desktop_window.h"
#include "platform/sdl/screenshot.h"
#include "platform/sim/headless_ui.h"
#include "tools/zorvex-view/demo_control.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace zorvex;

int main(int argc, char** argv) {
    std::string sceneName = "demo", shot, assets, capture;
    std::vector<std::pair<std::string, std::string>> actions;  // ("tap", path) or ("type", path=text)
    int after = 30, width = 540, height = 960;
    double seconds = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--scene") sceneName = next();
        else if (a == "--screenshot") shot = next();
        else if (a == "--capture") capture = next();
        else if (a == "--tap") actions.emplace_back("tap", next());
        else if (a == "--type") actions.emplace_back("type", next());
        else if (a == "--after") after = std::atoi(next().c_str());
        else if (a == "--assets") assets = next();
        else if (a == "--seconds") seconds = std::atof(next().c_str());
        else if (a == "--size") {
            const std::string s = next();
            if (std::sscanf(s.c_str(), "%dx%d", &width, &height) != 2) {
                std::fprintf(stderr, "--size wants WIDTHxHEIGHT\n");
                return 2;
            }
        } else {
            std::fprintf(stderr,
                         "usage: zorvex-view [--scene NAME] [--screenshot FILE [--after FRAMES]] [--size WxH] [--assets DIR] [--seconds S] "
                         "[--capture FILE] [--tap PATH] [--type PATH=TEXT]\n");
            return 2;
        }
    }
    if (assets.empty()) {
        std::FILE* probe = std::fopen("assets/layouts/demo.json", "r");
        assets = probe ? "assets" : std::string(ZORVEX_SOURCE_DIR) + "/assets";
        if (probe) std::fclose(probe);
    }
    scene::Resources::setRoot(assets);
    view::DemoControl::registerType();

    if (!shot.empty()) {
        SimClock clock;
        Engine engine(clock);
        sim::HeadlessUi ui(engine);
        auto op = ui.scenes().loadScene(sceneName);
        ui.automation().frames(std::max(1, after));
        if (op->failed()) return 1;
        for (const auto& [what, arg] : actions) {
            bool done = false;
            if (what == "tap") {
                done = ui.automation().tap(arg);
            } else {
                const std::size_t eq = arg.find('=');
                done = eq != std::string::npos && ui.automation().type(arg.substr(0, eq), arg.substr(eq + 1));
            }
            if (!done) {
                std::fprintf(stderr, "%s %s failed: %s\n", what.c_str(), arg.c_str(), ui.automation().lastError().c_str());
                return 1;
            }
        }
        ui.automation().frames(4);
        const bool ok = sdl::saveScreenshot(ui.scenes(), shot, width, height);
        if (ok) Log::log("saved " + shot);
        return ok ? 0 : 1;
    }

    if (!sdl::displayAvailable()) {
        std::fprintf(stderr, "no display here: use --screenshot FILE to render without one\n");
        return 1;
    }
    RealClock clock;
    Engine engine(clock);
    scene::SceneManager scenes;
    scenes.attach(engine);
    sdl::DesktopWindow window(engine, scenes, {width, height, "Zorvex", true});
    if (!window.ok()) return 1;
    auto op = scenes.loadScene(sceneName);
    engine.tick(0);
    if (op->failed()) return 1;
    if (!capture.empty()) {
        for (int i = 0; i < std::max(1, after) && !engine.quitRequested(); ++i) engine.tick(1 / 60.);
        window.captureNextFrame(capture);
        engine.tick(1 / 60.);
        return window.captured() ? 0 : 1;
    }
    if (seconds > 0) {
        RoutineOwner owner(engine);
        owner.start([](Engine& e, double s) -> Routine {
            co_await zorvex::seconds(s);
            e.quit();
        }(engine, seconds));
        engine.run();
    } else {
        engine.run();
    }
    return 0;
}
