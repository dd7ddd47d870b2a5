/*
 * Drives a started launcher until its run ends and sums the run up as an exit code, a screenshot
 * path and the real time taken. The headless loop uses two clocks: its waits count game time, its
 * limit counts real time. The window loop counts real time only; it hands over to the engine's own
 * loop unless a player or a capture needs a turn between frames, and then it ticks the engine
 * itself.
 */
#include "app/launcher/run.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/log.h"
#include "platform/routine.h"
#include "platform/sdl/desktop_window.h"
#include "platform/sdl/screenshot.h"

namespace zorvex::launcher {
namespace {

using Steady = std::chrono::steady_clock;

double secondsSince(Steady::time_point start) {
    return std::chrono::duration<double>(Steady::now() - start).count();
}

void makeParent(const std::string& file) {
    const std::filesystem::path parent = std::filesystem::path(file).parent_path();
    std::error_code ec;
    // A bare file name has no parent to create. An error lands in ec instead of being thrown, so a
    // folder that can't be made shows up later, when the picture is written.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
}

}  // namespace

bool SaveShot(Launcher& app, const std::string& file, const Printer& print) {
    makeParent(file);
    // As large as the window headless play stands for (540 x 960 unless set).
    const WindowShape& shape = WindowShape::current();
    if (!sdl::saveScreenshot(app.scenes(), file, shape.width(), shape.height())) {
        print("could not save the screenshot " + file);
        return false;
    }
    return true;
}

RunResult RunHeadless(Launcher& app, board::BoardPlayer* player, const Printer& print, const std::string& defaultShot) {
    const LaunchOptions& o = app.options();
    RunResult result;
    const Steady::time_point start = Steady::now();
    const double limit = o.seconds.value_or(kDefaultDemoSeconds);
    scene::Automation& ui = app.automation();
    Clock& clock = app.clock();
    const double gameStart = clock.time();
    auto afterPassed = [&] { return o.after && clock.time() - gameStart >= *o.after; };

    if (!player) {
        // Reaching the real-time limit here only ends the wait: timedOut stays false and the
        // picture is still taken.
        const double wait = o.after.value_or(3.0);
        while (clock.time() - gameStart < wait && secondsSince(start) < limit) ui.frame();
    } else {
        // Ending through --after is a normal end; only the real-time limit sets timedOut.
        while (!player->done() && !afterPassed()) {
            if (secondsSince(start) >= limit) {
                result.timedOut = true;
                break;
            }
            player->step();
            ui.frame();
        }
        // Let the last window finish opening before the picture.
        if (!o.after) ui.advance(0.8);
    }
    result.realSeconds = secondsSince(start);
    const std::string shot = !o.screenshot.empty() ? o.screenshot : defaultShot;
    const bool shotFailed = !shot.empty() && !SaveShot(app, shot, print);
    if (!shot.empty() && !shotFailed) result.screenshot = shot;
    // The first match decides the exit code: a failed player gives 1 even after a timeout, and a
    // timeout gives 3 even if the screenshot failed as well.
    if (player && player->failed()) {
        print("the scripted player gave up: " + player->failure());
        result.exitCode = 1;
    } else if (result.timedOut) {
        print("stopped after " + std::to_string(static_cast<int>(limit)) + " s of real time before the round ended");
        result.exitCode = 3;
    } else if (shotFailed) {
        result.exitCode = 1;
    }
    return result;
}

RunResult RunWindow(Launcher& app, board::BoardPlayer* player, const Printer& print) {
    const LaunchOptions& o = app.options();
    RunResult result;
    Engine& engine = app.engine();
    sdl::DesktopWindow* window = app.window();
    const Steady::time_point start = Steady::now();
    const double shotAt = o.after.value_or(1.5);
    bool capturing = false;

    if (!player && o.screenshot.empty()) {
        // A person playing: the engine's real-time loop until the window closes.
        RoutineOwner owner(engine);
        if (o.seconds) {
            // The engine and the delay are parameters, not captures: the lambda is a temporary
            // that is gone when the routine resumes, while parameters live on in the coroutine.
            owner.start([](Engine& e, double s) -> Routine {
                co_await zorvex::seconds(s);
                e.quit();
            }(engine, *o.seconds));
        }
        engine.run();
        result.realSeconds = secondsSince(start);
        return result;
    }

    // One frame at the display's pace; the player may tap in between (its taps run frames too).
    constexpr double STEP = 1.0 / 60.0;
    Steady::time_point frameStart = Steady::now();
    while (!engine.quitRequested()) {
        if (o.seconds && secondsSince(start) >= *o.seconds) break;
        if (player && !player->done()) player->step();
        if (!o.screenshot.empty() && !capturing && secondsSince(start) >= shotAt) {
            makeParent(o.screenshot);
            window->captureNextFrame(o.screenshot);
            capturing = true;
        }
        engine.tick(STEP);
        // Asked after the tick, because the capture requested above is made from a frame the
        // window draws.
        if (capturing && window->captured()) {
            result.screenshot = o.screenshot;
            break;
        }
        const auto next = frameStart + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(STEP));
        std::this_thread::sleep_until(next);
        // Keeps the 1/60 s rhythm but limits the backlog. After a 200 ms stall the schedule
        // restarts 50 ms in the past, so about three frames run without sleeping instead of
        // twelve.
        frameStart = std::max(next, Steady::now() - std::chrono::milliseconds(50));
    }
    result.realSeconds = secondsSince(start);
    // The loop can end between the request and the drawn frame, by a quit or by --seconds.
    if (capturing && result.screenshot.empty()) {
        print("the window did not draw a frame to capture");
        result.exitCode = 1;
    }
    if (player && player->failed()) {
        print("the scripted player gave up: " + player->failure());
        result.exitCode = 1;
    }
    return result;
}

}  // namespace zorvex::launcher
