// Opens every dialog template in turn, in a window or as pictures.
//
//   zorvex-gallery [--screenshots DIR] [--window-shots DIR] [--size WIDTHxHEIGHT] [--seconds S]
//                  [--assets DIR]
//
// In a window each template stays S seconds (default 2.5); the back key (Escape) moves on at
// once. With --screenshots it renders every template headless to DIR/NN-Type.png; with
// --window-shots it goes through them once in the window, capturing each as it is shown there.
// The screenshots also show the settings screen (settings.png), the help dialog opened as the
// game opens it (help.png) and the sandbox advertisement's overlay (advertisement.png).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/dialogs/dialog_gallery.h"
#include "app/dialogs/dialog_registry.h"
#include "app/settings_screen/help_control.h"
#include "app/settings_screen/settings_control.h"
#include "game/session/game.h"
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene/layout_file.h"
#include "platform/sdl/desktop_window.h"
#include "platform/sdl/screenshot.h"
#include "platform/sim/ads/sandbox_ads.h"
#include "platform/sim/headless_ui.h"

using namespace zorvex;

int main(int argc, char** argv) {
    std::string shots, windowShots, assets;
    int width = 540, height = 960;
    double perTemplate = 2.5;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--screenshots") shots = next();
        else if (a == "--window-shots") windowShots = next();
        else if (a == "--assets") assets = next();
        else if (a == "--seconds") perTemplate = std::atof(next().c_str());
        else if (a == "--size") {
            if (std::sscanf(next().c_str(), "%dx%d", &width, &height) != 2) {
                std::fprintf(stderr, "--size wants WIDTHxHEIGHT\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: zorvex-gallery [--screenshots DIR] [--window-shots DIR] [--size WxH] [--seconds S] [--assets DIR]\n");
            return 2;
        }
    }
    if (assets.empty()) assets = std::filesystem::exists("assets/layouts/popup_window.json") ? "assets" : std::string(ZORVEX_SOURCE_DIR) + "/assets";
    scene::Resources::setRoot(assets);
    RegisterDialogControllers();

    if (!shots.empty()) {
        std::filesystem::create_directories(shots);
        SimClock clock;
        Engine engine(clock);
        sim::HeadlessUi ui(engine);
        ui.scenes().createScene("gallery");
        AddGalleryBackdrop(ui.scenes());
        PopupWindowControl::instance();
        if (!ui.automation().waitUntil([] { return PopupWindow::instance != nullptr; }, 2.0)) return 1;
        for (int t = 0; t < kPopupTypeCount; ++t) {
            const auto type = static_cast<PopupType>(t);
            ShowGallerySample(type);
            ui.automation().advance(0.5);
            const std::string file = shots + "/" + GalleryName(type) + ".png";
            if (!sdl::saveScreenshot(ui.scenes(), file, width, height)) return 1;
            Log::log("saved " + file);
        }
        auto save = [&](const std::string& name) {
            ui.automation().advance(0.5);
            const std::string file = shots + "/" + name + ".png";
            if (!sdl::saveScreenshot(ui.scenes(), file, width, height)) return false;
            Log::log("saved " + file);
            return true;
        };
        PopupWindow::CloseAll();
        RegisterSettingsControllers();
        AppSettings::SetAssetsFolder(assets);
        Game::settings().version = "1.0";
        scene::Node& screen = ui.scenes().activeScene().createRoot("Screen");
        if (!SettingsControl::Open(screen) || !save("settings")) return 1;
        SettingsControl::instance->Close();
        HelpControl::ShowGameHelp({});
        if (!save("help")) return 1;
        PopupWindow::CloseAll();
        sim::AdOverlay overlay(engine, "Rewarded Video", 5.0, [](bool) {});
        ui.automation().advance(1.5);
        if (!save("advertisement")) return 1;
        return 0;
    }

    RealClock clock;
    Engine engine(clock);
    scene::SceneManager scenes;
    scenes.attach(engine);
    sdl::DesktopWindow window(engine, scenes, {width, height, "Zorvex dialogs", true});
    if (!window.ok()) return 1;
    scenes.createScene("gallery");
    AddGalleryBackdrop(scenes);
    PopupWindowControl::instance();
    if (!windowShots.empty()) std::filesystem::create_directories(windowShots);
    RoutineOwner owner(engine);
    owner.start([](Engine& e, sdl::DesktopWindow& w, double each, std::string folder) -> Routine {
        co_await until([] { return PopupWindow::instance != nullptr; });
        for (int t = 0;; t = (t + 1) % kPopupTypeCount) {
            const auto type = static_cast<PopupType>(t);
            Log::log("gallery: " + GalleryName(type));
            ShowGallerySample(type);
            if (!folder.empty()) {
                co_await zorvex::seconds(0.5);
                w.captureNextFrame(folder + "/" + GalleryName(type) + ".png");
                co_await nextFrame();
                co_await nextFrame();
                if (t == kPopupTypeCount - 1) {
                    e.quit();
                    co_return;
                }
                continue;
            }
            const double until = e.clock().time() + each;
            // The back key closes the dialog: go on to the next one then.
            co_await zorvex::until([&e, until] { return e.clock().time() >= until || !PopupWindow::IsVisible(); });
        }
    }(engine, window, perTemplate, windowShots));
    engine.run();
    return 0;
}
