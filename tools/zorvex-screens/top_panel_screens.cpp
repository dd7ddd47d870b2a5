// The menu's top, one screenshot per state: the bar with the top-players strip, the follow view
// and its card, search results and a result's card, the profile screen, the undo shop and the
// exit question. Headless against the game's own server; three players sign up, one follows the
// other two.
#include "tools/zorvex-screens/top_panel_screens.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <thread>
#include <unistd.h>

#include "app/launcher/launch_options.h"
#include "game/board/board_player.h"
#include "game/session/game.h"
#include "home/search/search_user.h"
#include "home/top_panel/top_panel_control.h"
#include "home/top_panel/top_players_control.h"
#include "net/connection/connection.h"
#include "net/iap/iap.h"
#include "platform/picture.h"
#include "platform/scene/layout_file.h"
#include "server/accounts/code_sender.h"
#include "server/main/game_server.h"
#include "tools/screens_accounts.h"
#include "tools/screens_session.h"

namespace zorvex::launcher {
namespace {

// Makes an opaque square portrait that shades along the diagonal, so the three accounts can be
// told apart. The blend t grows from 0 at the top left to just under 1 at the far corner. For side
// 256 and the colour 240, 120, 60, the first pixel keeps that colour and the last one is 77, 60,
// 60.
Picture gradient(int side, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Picture p;
    p.width = p.height = side;
    p.rgba.resize(static_cast<std::size_t>(side * side * 4));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Four bytes a pixel, row after row: in a 256 wide picture, x 3 and y 2 start at byte
            // 2060.
            const std::size_t i = static_cast<std::size_t>((y * side + x) * 4);
            const float t = static_cast<float>(x + y) / static_cast<float>(2 * side);
            // Red moves towards 76.5, which is 255 times 0.3, while green loses up to half and
            // blue stays as given. The results stay within a byte, so the casts do not wrap.
            p.rgba[i] = static_cast<std::uint8_t>(r * (1 - t) + 255 * t * 0.3f);
            p.rgba[i + 1] = static_cast<std::uint8_t>(g * (1 - t * 0.5f));
            p.rgba[i + 2] = static_cast<std::uint8_t>(b);
            p.rgba[i + 3] = 255;
        }
    return p;
}

}  // namespace

// Signs up the accounts, loads the feed and shop products, builds a menu canvas by hand and then
// walks through the states in one session. The states depend on each other: a card or window left
// open would still be there for the next tap. A failed shot sets the result to 1 and the walk goes
// on, whereas a failed start or a missing prefab returns at once.
int TopPanelScreens(const std::string& out, const Printer& print, bool window) {
    const std::filesystem::path data = tools::ScratchDataFolder("zorvex-top-screens-");
    int status = 0;
    {
        std::vector<std::string> args{"zorvex", "--data", data.string()};
        if (!window) args.push_back("--headless");
        LaunchOptions o = tools::GameOptions(args);
        Launcher app(o, FindAssetsFolder(std::string(ZORVEX_SOURCE_DIR) + "/assets"));
        if (!app.start()) {
            print("zorvex-screens: " + app.error());
            return 1;
        }
        scene::Automation& ui = app.automation();
        auto shot = [&](const std::string& name) {
            const std::string file = out + "/" + name + ".png";
            if (SaveShot(app, file, print)) print("wrote " + file);
            else status = 1;
        };
        // Shared by the lambdas below, which are shorthands for its methods; it is told whether
        // the game runs in a real window.
        tools::ScreenRequests requests(app, window);
        auto waitFor = [&](const std::function<bool()>& done, int seconds) { return requests.waitFor(done, seconds); };
        auto call = [&](auto start) { return requests.call(start); };
        auto record = [&] { requests.record(); };
        auto signUp = [&](const std::string& phone, const std::string& name, const Picture& face) {
            requests.signUp(phone, name, &face);
            // Read after the sign-up, when the current user is the account just made; the id is
            // what the follow calls need.
            return Game::userID;
        };
        const std::int32_t nadia = signUp("6673000011", "Nadia", gradient(256, 240, 120, 60));
        const std::int32_t omar = signUp("6673000022", "Omar", gradient(256, 60, 200, 120));
        // Signed up last, so this account stays the current one and the two follows below are made
        // in its name. Its own id is read from Game::userID later.
        signUp("6673000033", "Priya", gradient(256, 200, 60, 220));
        call([&](auto cb) { Connection::Follow(nadia, cb); });
        call([&](auto cb) { Connection::Follow(omar, cb); });
        record();
        Game::setUserCoins(250);
        ConnectionResponse feed = call([](auto cb) { Connection::GamePayload(cb); });
        // Stored in the shared payload because the product lookup below reads it from there, not
        // from the response.
        if (const auto* game = feed.dataAs<GamePayload>()) Game::payload().game = *game;
        if (Game::payload().game && Game::payload().game->config && Game::payload().game->config->products) {
            std::vector<std::string> ids;
            // The undo products are grouped by count with a list of ids for each; the first id of
            // a list stands for the group. Empty lists are passed over, since front() on an empty
            // vector is undefined.
            for (const auto& [count, list] : Game::payload().game->config->products->undos)
                if (!list.empty()) ids.push_back(list.front());
            IAP::InitialRequestProductData(ids);
            // Gives the products time to arrive before the undo shop is opened further down. The
            // result is not looked at, so a timeout does not stop the run.
            waitFor([] { return !IAP::LoadedProducts().empty(); }, 10);
        }

        // The menu's canvas with its backdrop, holding the top panel as the main menu does.
        scene::Node& canvas = app.scenes().createScene("Menu").createRoot("MenuCanvas");
        canvas.addComponent<scene::Canvas>();
        scene::Node* backdrop = canvas.addChild("Backdrop");
        backdrop->transform().anchorMin = {0, 0};
        backdrop->transform().anchorMax = {1, 1};
        backdrop->addComponent<scene::Image>().color = scene::Color::rgba8(0x0E, 0x3A, 0x7A);
        scene::Node* strip = scene::Resources::instantiate(home::TopPlayersControl::kPrefab, &canvas);
        if (strip) {
            // Below the bar, where the menu's leaderboard panel holds it.
            strip->transform().anchorMin = {0, 0};
            strip->transform().anchorMax = {1, 1};
            strip->transform().pivot = {0.5f, 1};
            strip->transform().anchoredPosition = {0, -230};
            // With the anchors stretched and the pivot at the top, moving down by 230 and
            // shrinking by 230 cancel out at the lower edge. On a canvas 1920 high the strip would
            // run from 0 to 1690, leaving the top 230 for the bar.
            strip->transform().sizeDelta = {0, -230};
        }
        // A missing strip ends the test before the panel is tried; either one missing returns 1,
        // as the later taps need both.
        if (!strip || !scene::Resources::instantiate(home::TopPanelControl::kPrefab, &canvas)) {
            print("zorvex-screens: the top panel could not be made");
            return 1;
        }
        // Lets the new nodes go through a couple of frames before the strip's static calls are
        // used on them.
        ui.frames(2);
        using home::TopPlayersControl;
        // The player gets 1150 and the leader below 1200, so the strip has a gap of 50 between two
        // known scores to show.
        TopPlayersControl::SetMyPlayer(UserInfo{Game::userID, Game::username(), 0, 1150, Game::userPortrait()});
        // Counts on the user payload and its connections being loaded by now, which the sign-up
        // and the follows come before.
        const auto& following = Game::payload().user->connections->following;
        // Both followed accounts are needed, one as leader and one as last winner. With fewer,
        // neither is set and the shot is still taken.
        if (following.size() >= 2) {
            TopPlayersControl::SetTopLeader(UserInfo{following[0].id, following[0].username, 0, 1200, following[0].profile_image});
            // The first argument joins the id and the picture name with a dash, so the winner's id
            // comes first in the string.
            TopPlayersControl::SetLastWinner(std::to_string(following[1].id) + "-" + following[1].profile_image,
                                             following[1].username, 3400, std::nullopt);
        }
        ui.advance(1.5);
        TopPlayersControl::SetDifference();
        ui.advance(0.5);
        shot("20_top_panel");

        TopPlayersControl::ShowContacts();
        ui.advance(1.0);
        shot("21_follow_view");
        ui.tap("MenuCanvas/TopPlayers/Strip/Friends/Circles/List/Viewport/Content/User0");
        ui.advance(1.0);
        shot("22_follow_card");
        // The card is closed before the search is opened from the same strip.
        ui.tap("MenuCanvas/ProfileFrame/Close");
        ui.advance(0.3);

        ui.tap("MenuCanvas/TopPlayers/Strip/Friends/Circles/List/Viewport/Content/SearchFriend");
        // The search window has to exist before text can be typed into its field.
        ui.frames(2);
        // Three letters are enough to find Omar, which makes this a search by part of a name.
        ui.type("SearchUserCanvas/Window/InputField", "Oma");
        ui.tap("SearchUserCanvas/Window/SearchButton");
        // The window is tested first because its instance may be null. An empty list keeps the
        // wait going for up to 30 seconds.
        waitFor([] { return home::SearchUser::instance && !home::SearchUser::instance->list.empty(); }, 30);
        ui.advance(1.0);
        shot("23_search_results");
        ui.tap("SearchUserCanvas/Window/List/Viewport/Content/User0");
        ui.advance(1.0);
        shot("24_search_card");
        // The card lies over the search window, so it goes first and the window after it.
        ui.tap("SearchUserCanvas/Profile/Close");
        ui.frames(2);
        ui.tap("SearchUserCanvas/Window/CloseButton");
        ui.frames(2);
        TopPlayersControl::ShowTopPlayers();

        ui.tap("MenuCanvas/TopPanel/Bar/Portrait");
        ui.advance(1.0);
        shot("25_profile");
        ui.tap("MenuCanvas/TopPanel/ProfileScreen/Back");
        ui.advance(0.3);

        // Marks the undo lesson as done before the tap, so that the shop is what comes up.
        Game::settings().undoTutorialDone = true;
        ui.tap("MenuCanvas/TopPanel/Bar/Undos");
        ui.advance(0.8);
        shot("26_undo_shop");
        ui.tap("MenuCanvas/TopPanel/Overlay/UndoShop/Panel/Close");
        ui.advance(0.3);

        // Pressed after the shop has been closed, so that back has the bare menu to act on and
        // brings the exit question.
        ui.pressBack();
        waitFor([] { return board::TopDialog().has_value(); }, 10);
        ui.advance(1.0);
        shot("27_exit_question");
        // In the window, the last state stays up for three real seconds (for a watcher, or a
        // grab of the screen).
        if (window) {
            // 180 frames with a 16 ms sleep come to 2.88 seconds plus the time the frames take.
            // Running frames instead of one long sleep keeps the window drawn.
            for (int i = 0; i < 180; ++i) {
                ui.frame();
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
            }
        }
    }
    std::error_code ec;
    // Runs after the inner block, when the launcher is destroyed and no longer uses the folder. A
    // failed removal is ignored and does not change the result.
    std::filesystem::remove_all(data, ec);
    return status;
}

}  // namespace zorvex::launcher
