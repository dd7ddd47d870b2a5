// Screenshots of the circle screen and the bottom tab bar, headless against the reference server
// on loopback: three players signed up, the last one with a friend, a followed player and a
// follower; then each level opened, a group opened by hand, and each bottom tab chosen.
//
//   zorvex-circle-screens [--out DIR]   (default build/release/screens)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>

#include "app/launcher/launch_options.h"
#include "app/launcher/launcher.h"
#include "app/launcher/run.h"
#include "game/session/game.h"
#include "home/circle/bottom_tabs_control.h"
#include "home/circle/circle_screen_control.h"
#include "net/connection/connection.h"
#include "platform/paths.h"
#include "platform/scene/layout_file.h"
#include "server/accounts/code_sender.h"
#include "server/main/game_server.h"
#include "tools/screens_accounts.h"
#include "tools/screens_session.h"

using namespace zorvex;
using namespace zorvex::launcher;

// Sets up the players over the network first, then builds the circle screen and the tab bar on one
// canvas and pictures them in turn. Returns 1 when the launcher or a prefab fails, or when a
// picture could not be saved.
int main(int argc, char** argv) {
    std::string out = "build/release/screens";
    // Stopping one short of argc keeps argv[i + 1] a real argument, so a trailing --out without a
    // value is ignored; when --out is repeated, the last one wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--out") out = argv[i + 1];
    std::filesystem::create_directories(out);
    const Printer print = tools::StdoutPrinter();
    const std::filesystem::path data = tools::ScratchDataFolder("zorvex-circle-screens-");
    int status = 0;
    {
        // The launcher lives in this inner block so that it is destroyed, and done with its data
        // folder, before the folder is removed below.
        std::vector<std::string> args{"zorvex", "--headless", "--data", data.string()};
        LaunchOptions o = tools::GameOptions(args);
        Launcher app(o, FindAssetsFolder(std::string(ZORVEX_SOURCE_DIR) + "/assets"));
        if (!app.start()) {
            print("zorvex-circle-screens: " + app.error());
            return 1;
        }
        scene::Automation& ui = app.automation();
        // A picture that fails to save only marks the run as failed; the remaining ones are still
        // taken.
        auto shot = [&](const std::string& name) {
            const std::string file = out + "/" + name + ".png";
            if (SaveShot(app, file, print)) print("wrote " + file);
            else status = 1;
        };
        // Headless, so the waits run frames back to back without sleeping between them.
        tools::ScreenRequests requests(app, false);
        auto call = [&](auto start) { return requests.call(start); };
        auto record = [&] { return requests.record(); };
        auto signUp = [&](const std::string& phone, const std::string& name) { return requests.signUp(phone, name); };
        const FullUserPayload nadia = signUp("6673100011", "Nadia");
        // Each sign-up leaves the new player as the current one, so Nadia's key is kept here to
        // return to her later.
        const std::string nadiaKey = Game::settings().userKey;
        const FullUserPayload omar = signUp("6673100022", "Omar");
        // Sent as Omar, who has just signed up; the same call after the next sign-up is sent as
        // Priya, which gives Nadia two followers.
        call([&](auto cb) { Connection::Follow(nadia.id, cb); });
        const FullUserPayload priya = signUp("6673100033", "Priya");
        call([&](auto cb) { Connection::Follow(nadia.id, cb); });
        // From here requests act as Nadia again: she adds Omar and Priya by their referral codes
        // and follows Priya.
        Game::settings().userKey = nadiaKey;
        call([&](auto cb) { Connection::AddFriend(omar.referral_code, cb); });
        call([&](auto cb) { Connection::AddFriend(priya.referral_code, cb); });
        call([&](auto cb) { Connection::Follow(priya.id, cb); });
        // Called for its effect, not its result: it installs Nadia's record with the new relations
        // before the circle screen is created.
        record();

        scene::Node& canvas = app.scenes().createScene("Menu").createRoot("MenuCanvas");
        canvas.addComponent<scene::Canvas>();
        if (!scene::Resources::instantiate(home::CircleScreenControl::kPrefab, &canvas)) {
            print("zorvex-circle-screens: the circle screen could not be made");
            return 1;
        }
        ui.frames(2);
        for (int level = 0; level < 3; ++level) {
            // Levels count from 0 but file names from 1, so level 0 is saved as 60_circle_level1.
            home::CircleScreenControl::ShowCircle(level);
            ui.advance(3);
            shot("60_circle_level" + std::to_string(level + 1));
        }
        // Taps find their target by node path, so renaming a node in the prefab means changing the
        // path here.
        ui.tap("MenuCanvas/CircleScreen/Accordion/Viewport/Content/Group2/Header");
        ui.advance(1);
        shot("63_circle_group_closed");
        home::CircleScreenControl::ShowCircle(0);
        ui.advance(3);
        // The control instantiated above, reached through its static instance.
        auto* screen = home::CircleScreenControl::instance;
        // The value returned by AddCircle names the new ring, and both entries below are added to
        // that same ring.
        const int ring = screen->AddCircle();
        screen->AddToCircle(ring, std::nullopt, "Omar", 250);
        screen->AddToCircle(ring, std::nullopt, "Priya", 60);
        ui.advance(4);
        shot("64_circle_rings");
        ui.pressBack();
        ui.frames(2);

        // The bottom bar over a stand-in menu.
        scene::Node* menu = canvas.addChild("Menu");
        for (const char* name : {"Contacts", "Account"}) menu->addChild(name);
        scene::Node* homePage = menu->addChild("Home");
        homePage->addChild("Jackpot");
        homePage->addChild("Leaderboards");
        if (!scene::Resources::instantiate(home::BottomTabsControl::kPrefab, &canvas)) {
            print("zorvex-circle-screens: the bottom tabs could not be made");
            return 1;
        }
        ui.frames(2);
        for (int tab = 0; tab < 4; ++tab) {
            // The loop counter is part of the node name, so the four passes tap Tab0 to Tab3 and
            // save 65_bottom_tab0 to 65_bottom_tab3.
            ui.tap("MenuCanvas/BottomTabs/Buttons/Tab" + std::to_string(tab));
            ui.advance(1.2);
            shot("65_bottom_tab" + std::to_string(tab));
        }
    }
    std::error_code ec;
    // With an error code this overload reports a failed removal instead of throwing, so leftover
    // files do not change the exit status.
    std::filesystem::remove_all(data, ec);
    return status;
}
