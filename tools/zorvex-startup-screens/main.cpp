// One screenshot per state of the start screen, headless against the reference server on
// loopback: the start screen of a first launch, the sign-in choices, the sign-up form, the
// choose-a-user-name dialog, the first-run welcome, the loading indicator of a returning player,
// the offline dialog of an unreachable server, and the add-a-phone step of an account just made
// by phone, also after the game was closed and opened again.
//
//   zorvex-startup-screens [--out DIR]      (default build/release/screens/startup)
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>

#include "app/dialogs/popup_window.h"
#include "app/launcher/game_effects.h"
#include "app/onboard/modal_manager.h"
#include "app/settings/app_settings.h"
#include "app/onboard/phone_login_modal.h"
#include "app/launcher/launch_options.h"
#include "app/launcher/launcher.h"
#include "app/launcher/run.h"
#include "app/startup/splash.h"
#include "app/startup/startup_player.h"
#include "game/board/board_player.h"
#include "game/session/game.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/sim/social/sandbox_social.h"
#include "tools/screens_session.h"

using namespace zorvex;
using namespace zorvex::launcher;

namespace {

std::unique_ptr<Launcher> startGame(const std::filesystem::path& data, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"zorvex", "--headless", "--data", data.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    LaunchOptions o = tools::GameOptions(args);
    auto app = std::make_unique<Launcher>(o, FindAssetsFolder(std::string(ZORVEX_SOURCE_DIR) + "/assets"));
    if (!app->start()) {
        std::fprintf(stderr, "zorvex-startup-screens: %s\n", app->error().c_str());
        return nullptr;
    }
    app->scenes().loadScene(kStartScene);
    return app;
}

bool dialogTitled(const std::string& title) {
    const auto d = board::TopDialog();
    return d && d->title == title;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = "build/release/screens/startup";
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--out") out = argv[i + 1];
    Log::setMinimumLevel(LogLevel::Error);
    const Printer print = tools::StdoutPrinter();
    const std::filesystem::path data = tools::ScratchDataFolder("zorvex-startup-screens-");
    int status = 0;
    {
        auto app = startGame(data);
        if (!app) return 1;
        scene::Automation& ui = app->automation();
        auto shot = [&](const std::string& name) {
            ui.advance(0.8);
            const std::string file = out + "/" + name + ".png";
            if (SaveShot(*app, file, print)) print("wrote " + file);
            else status = 1;
        };
        auto wait = [&](const std::function<bool()>& until, const char* what) {
            if (ui.waitUntil(until, 60)) return true;
            print(std::string("zorvex-startup-screens: no ") + what);
            status = 1;
            return false;
        };
        const std::string getStarted = "SplashCanvas/PlayGroup/GetStarted";
        const std::string signUp = "SplashCanvas/LoginGroup/SignUp";
        auto shown = [&](const std::string& path) { return ui.findOptional(path) && ui.isActive(path); };
        auto phoneModal = []() -> PhoneLoginModal* {
            ModalManager* m = ModalManager::instance;
            if (!m || m->queue().empty() || !m->queue()[0]->obj) return nullptr;
            return m->queue()[0]->obj->getComponent<PhoneLoginModal>();
        };
        if (wait([&] { return shown(getStarted); }, "start screen")) shot("01_start_screen");
        ui.tap(getStarted);
        if (wait([&] { return phoneModal() != nullptr; }, "phone sign-in")) phoneModal()->Close();
        if (wait([&] { return shown(signUp); }, "sign-in choices")) shot("02_sign_in_choices");
        ui.tap(signUp);
        if (wait([] { return dialogTitled("Sign Up"); }, "sign-up form")) shot("03_sign_up");
        PopupWindow::Close();
        if (startup::Splash::instance) startup::Splash::instance->showSplash(false);
        ui.advance(0.5);
        // A social account whose name cannot be a player's: the game asks for a user name once
        // the new account has passed the phone step.
        app->socialNetwork()->useAccount({"100000000000077", "", "nameless@example.com"});
        ui.tap("SplashCanvas/LoginGroup/Social");
        if (wait([&] { return phoneModal() != nullptr; }, "add-a-phone form")) phoneModal()->Close();
        if (wait([] { return dialogTitled("New Player"); }, "user-name dialog")) shot("04_user_name");
        startup::StartupPlayer player(ui, nullptr, startup::StartupPlayer::Route::UserName);
        ui.waitUntil([&] {
            player.step();
            const auto d = board::TopDialog();
            return d && !d->buttons.empty() && d->buttons[0].label == "Play";
        }, 60);
        shot("05_welcome");
    }
    {
        // The returning player: the loading indicator while the record comes.
        auto app = startGame(data);
        if (!app) return 1;
        app->automation().advance(1.3);
        const std::string file = out + "/06_loading.png";
        if (SaveShot(*app, file, print)) print("wrote " + file);
        else status = 1;
    }
    {
        // The same player with the server out of reach: four tries, then the offline dialog.
        auto app = startGame(data, {"--server", "http://127.0.0.1:1/"});
        if (!app) return 1;
        if (app->automation().waitUntil([] { return dialogTitled("Sorry"); }, 60)) {
            app->automation().advance(0.8);
            const std::string file = out + "/07_offline.png";
            if (SaveShot(*app, file, print)) print("wrote " + file);
            else status = 1;
        } else {
            print("zorvex-startup-screens: no offline dialog");
            status = 1;
        }
    }
    {
        // A new player signing up by phone: the add-a-phone step that follows already holds the
        // number the account was made with.
        AppSettings::SetOverrides(SettingsOverrides{});  // not the unreachable server of the last one
        const std::filesystem::path fresh = tools::ScratchDataFolder("zorvex-startup-screens-");
        auto app = startGame(fresh);
        if (!app) return 1;
        scene::Automation& ui = app->automation();
        startup::StartupPlayer player(ui, nullptr, startup::StartupPlayer::Route::Phone);
        auto addPhone = [] {
            ModalManager* m = ModalManager::instance;
            if (!m || m->queue().empty() || !m->queue()[0]->obj || !Game::payload().user) return false;
            auto* modal = m->queue()[0]->obj->getComponent<PhoneLoginModal>();
            return modal && modal->view1Active && modal->title &&
                   modal->title->text().find("Add a phone number") != std::string::npos;
        };
        if (ui.waitUntil([&] {
                if (addPhone()) return true;
                player.step();
                return false;
            }, 60)) {
            ui.advance(0.8);
            const std::string file = out + "/08_add_phone_prefilled.png";
            if (SaveShot(*app, file, print)) print("wrote " + file);
            else status = 1;
        } else {
            print("zorvex-startup-screens: no add-a-phone form");
            status = 1;
        }
        app.reset();
        // The player closed the game there: the next launch opens the step with the number in.
        app = startGame(fresh);
        if (!app) return 1;
        if (app->automation().waitUntil(addPhone, 60)) {
            app->automation().advance(0.8);
            const std::string file = out + "/09_add_phone_prefilled_after_restart.png";
            if (SaveShot(*app, file, print)) print("wrote " + file);
            else status = 1;
        } else {
            print("zorvex-startup-screens: no add-a-phone form after the restart");
            status = 1;
        }
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(fresh, ec);
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return status;
}
