// What a screen costs while nothing happens: the game in its real window (run it under a virtual
// display, e.g. `xvfb-run -s "-screen 0 1080x1920x24"`) for a while, then the process CPU time
// (getrusage: user + system, every thread) over a measured stretch, per second of real time.
//
//   zorvex-idle [--warmup S] [--seconds N] [--active] [--game] [--shot FILE] [game flags: --data DIR, ...]
//
// --warmup: real seconds before measuring (sign-in, loading, first animations; default 8).
// --seconds: the measured stretch (default 10). --active: a player who keeps moving the pointer
// (a motion event every half second), so ambient motion never pauses; without it the player
// leaves the screen alone from the start. --game: once the menu is up, PLAY is tapped (as a
// player would) and the measurement is of the game screen, its warm-up counted from the moment
// the board is playing. --shot FILE: the window as a PNG at the end. Sign up once first (`zorvex --headless --demo --data
// DIR`) so the run with the same --data opens on the game screen rather than the sign-up.
#include <sys/resource.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/launcher/game_effects.h"
#include "app/launcher/launch_options.h"
#include "app/launcher/launcher.h"
#include "game/board/board_control.h"
#include "game/board/board_player.h"
#include "platform/log.h"
#include "platform/routine.h"
#include "platform/sdl/desktop_window.h"

using namespace zorvex;
using namespace zorvex::launcher;
using board::BoardControl;

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double realSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Sample {
    double cpu = 0, real = 0;
    std::uint64_t drawn = 0, ticks = 0;
};

// Waits (in frames) until `done` holds or `timeout` real seconds passed; whether it held.
Routine waitFor(std::function<bool()> done, double timeout, bool& held) {
    const double end = realSeconds() + timeout;
    while (!(held = done()) && realSeconds() < end) co_await nextFrame();
}

// Taps the menu's PLAY once it takes taps, and waits for the game screen's board to play.
Routine openGame(Launcher& app, bool& opened) {
    scene::SceneManager& scenes = app.scenes();
    auto playable = [&] {
        scene::Node* play = scenes.find(board::paths::MENU_PLAY);
        return play && play->activeInHierarchy() && scenes.raycast(play->worldRect().center()) != nullptr;
    };
    co_await waitFor(playable, 90, opened);
    if (!opened) co_return;
    const scene::Vec2 at = scenes.find(board::paths::MENU_PLAY)->worldRect().center();
    scenes.pointerDown(at);
    co_await nextFrame();
    scenes.pointerUp(at);
    co_await waitFor([] { return BoardControl::instance && BoardControl::State() == board::GameState::Playing; },
                     60, opened);
}

Routine measure(Launcher& app, double warmup, double seconds, bool active, bool game, const std::string& shot,
                Sample& from, Sample& to) {
    Engine& engine = app.engine();
    sdl::DesktopWindow* window = app.window();
    auto sample = [&] {
        return Sample{cpuSeconds(), realSeconds(), window ? window->framesDrawn() : 0, engine.frame()};
    };
    auto wait = [&](double s) -> Routine {
        const double end = realSeconds() + s;
        double nextMove = realSeconds();
        while (realSeconds() < end) {
            if (active && realSeconds() >= nextMove && window) {
                SDL_Event e{};
                e.type = SDL_MOUSEMOTION;
                e.motion.windowID = SDL_GetWindowID(window->window());
                e.motion.x = 10 + static_cast<int>(engine.frame() % 7);
                e.motion.y = 10;
                SDL_PushEvent(&e);
                nextMove += 0.5;
            }
            co_await nextFrame();
        }
    };
    if (game) {
        bool opened = false;
        co_await openGame(app, opened);
        if (!opened) {
            std::fprintf(stderr, "zorvex-idle: the game screen did not open (signed up with this --data?)\n");
            engine.quit();
            co_return;
        }
    }
    co_await wait(warmup);
    from = sample();
    co_await wait(seconds);
    to = sample();
    if (!shot.empty() && window) {
        window->captureNextFrame(shot);
        co_await nextFrame();
    }
    engine.quit();
}

}  // namespace

int main(int argc, char** argv) {
    double warmup = 8, seconds = 10;
    bool active = false, game = false;
    std::string shot;
    std::vector<const char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto number = [&](double& out) {
            if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
            out = std::atof(argv[++i]);
        };
        try {
            if (a == "--warmup") number(warmup);
            else if (a == "--seconds") number(seconds);
            else if (a == "--active") active = true;
            else if (a == "--game") game = true;
            else if (a == "--shot" && i + 1 < argc) shot = argv[++i];
            else rest.push_back(argv[i]);
        } catch (const std::invalid_argument& e) {
            std::fprintf(stderr, "zorvex-idle: %s\n", e.what());
            return 2;
        }
    }
    LaunchOptions options;
    try {
        options = ParseLaunchOptions(static_cast<int>(rest.size()), rest.data(), Program::Game);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "zorvex-idle: %s\n", e.what());
        return 2;
    }
    if (options.help) {
        std::printf("usage: zorvex-idle [--warmup S] [--seconds N] [--active] [--game] [--shot FILE] [game flags]\n"
                    "Runs the game in its window (under xvfb-run where there is no display) and prints the\n"
                    "process CPU per second of real time over N seconds after S seconds of warm-up.\n"
                    "--game taps the menu's PLAY and measures the game screen; --shot FILE saves the window\n"
                    "(PNG) at the end.\n\n%s",
                    LaunchUsage(Program::Game).c_str());
        return 0;
    }
    if (options.headless || !sdl::displayAvailable()) {
        std::fprintf(stderr, "zorvex-idle: needs a display (run it under xvfb-run)\n");
        return 2;
    }
    if (!options.verbose) Log::setMinimumLevel(LogLevel::Error);
    Launcher app(options, FindAssetsFolder(std::string(ZORVEX_SOURCE_DIR) + "/assets"));
    if (!app.start()) {
        std::fprintf(stderr, "zorvex-idle: %s\n", app.error().c_str());
        return 1;
    }
    app.scenes().loadScene(kStartScene);
    Sample from, to;
    RoutineOwner owner(app.engine());
    owner.start(measure(app, warmup, seconds, active, game, shot, from, to));
    app.engine().run();
    const double real = to.real - from.real;
    if (real <= 0) {
        std::fprintf(stderr, "zorvex-idle: the window closed before the measurement ended\n");
        return 1;
    }
    const double cpu = to.cpu - from.cpu;
    std::printf("%s%s player, %.1f s measured after %.1f s: CPU %.1f %% of a core (%.1f ms per second), "
                "%.1f frames ticked and %.1f drawn per second\n",
                game ? "game screen, " : "", active ? "active" : "idle", real, warmup, 100.0 * cpu / real, 1000.0 * cpu / real,
                static_cast<double>(to.ticks - from.ticks) / real, static_cast<double>(to.drawn - from.drawn) / real);
    return 0;
}
