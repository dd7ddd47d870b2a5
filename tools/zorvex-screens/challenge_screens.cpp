// The challenge row where the menu places it (the profile screen), against the local server:
// players signed up with portraits, the server's suggested opponents over the row, every slot
// state (the player's challenges set directly, in two sets of five), the set-up from a
// suggestion (with undos and without), the user search opened from an empty slot, what an
// expired challenge says when tapped, and the home page of the real menu with its suggestions.
#include "tools/zorvex-screens/challenge_screens.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/dialogs/popup_window.h"
#include "app/launcher/launch_options.h"
#include "game/board/board_player.h"
#include "game/session/game.h"
#include "home/challenges/challenge_control.h"
#include "home/challenges/challenge_slots_control.h"
#include "home/profile/profile_screen_control.h"
#include "home/search/search_user.h"
#include "home/top_panel/top_panel_control.h"
#include "net/connection/connection.h"
#include "platform/picture.h"
#include "platform/scene/layout_file.h"
#include "server/accounts/code_sender.h"
#include "server/main/game_server.h"
#include "tools/screens_accounts.h"
#include "tools/screens_session.h"

namespace zorvex::launcher {
namespace {

// Signs four players up through one launcher, puts the challenge row on a hand-made canvas and
// saves a picture after each step. The row's states come from payloads built here and handed over
// directly, while accounts, suggestions and search results go through the server. Two sets of
// challenges are shown, the second replacing the first, with the set-up dialogs and the search
// between them. At the end the hand-made scene gives way to the real menu. A failed save sets
// status without stopping the run, and the launcher's block ends before its data folder is
// removed.
Picture face(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    constexpr int side = 200;
    Picture p;
    p.width = p.height = side;
    // Four bytes a pixel, in rows: 200 * 200 * 4 = 160,000 bytes. The pixel at x = 3, y = 2 starts
    // at byte (2 * 200 + 3) * 4 = 1612.
    p.rgba.resize(static_cast<std::size_t>(side * side * 4));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const std::size_t i = static_cast<std::size_t>((y * side + x) * 4);
            // t goes from 0 in the first row to 199/200 in the last, so the colour fades to about
            // 60%: a red of 240 ends at 144. The factor stays between 0.6 and 1, so the casts back
            // to a byte cannot overflow.
            const float t = static_cast<float>(y) / side;
            p.rgba[i] = static_cast<std::uint8_t>(r * (1 - 0.4f * t));
            p.rgba[i + 1] = static_cast<std::uint8_t>(g * (1 - 0.4f * t));
            p.rgba[i + 2] = static_cast<std::uint8_t>(b * (1 - 0.4f * t));
            p.rgba[i + 3] = 255;
        }
    return p;
}

// What a challenge payload needs to know of an account. It is filled once at sign-up and copied
// into the challenger's or the opponent's side.
struct Other {
    std::int32_t id = 0;
    std::string name;
    std::string image;
};

// Builds one challenge as the row receives it. `mine` decides who challenged: true makes `me` the
// challenger, false makes it `them`. The scores do not swap with it, since each round carries its
// player's id: {40} and {60} give a round of 40 under my id and one of 60 under theirs, whoever
// challenged.
ChallengeActivePayload challenge(std::string id, std::string status, const Other& me, const Other& them, bool mine,
                                 std::vector<int> myScores = {}, std::vector<int> theirScores = {}) {
    ChallengeActivePayload c;
    c.id = std::move(id);
    c.status = std::move(status);
    const Other& challenger = mine ? me : them;
    const Other& opponent = mine ? them : me;
    c.challenger_id = challenger.id;
    c.opponent_id = opponent.id;
    // The nested user records start out empty and have to be created before their fields are
    // written.
    c.challenger.emplace();
    c.challenger->id = challenger.id;
    c.challenger->username = challenger.name;
    c.challenger->profile_image = challenger.image;
    c.opponent.emplace();
    c.opponent->id = opponent.id;
    c.opponent->username = opponent.name;
    c.opponent->profile_image = opponent.image;
    // The wager is text in the payload, as the round scores are, hence the to_string below.
    c.undo_wager = "2";
    // My rounds all come first and theirs follow, so the list is grouped by player and not in
    // order of play.
    for (int s : myScores) c.rounds.push_back({"r", "", me.id, std::to_string(s)});
    for (int s : theirScores) c.rounds.push_back({"r", "", them.id, std::to_string(s)});
    return c;
}

}  // namespace

// A launcher that does not start or a row that cannot be made ends the run with 1 at once, since
// nothing after it could be shown.
int ChallengeScreens(const std::string& out, const Printer& print, bool window) {
    const std::filesystem::path data = tools::ScratchDataFolder("zorvex-challenge-screens-");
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
        tools::ScreenRequests requests(app, window);
        auto waitFor = [&](const std::function<bool()>& done, int seconds) { return requests.waitFor(done, seconds); };
        // Reads the id and portrait back from the Game session, which holds the account just
        // signed up. They have to be taken before the next sign-up replaces them.
        auto signUp = [&](const std::string& phone, const std::string& name, const Picture& picture) {
            requests.signUp(phone, name, &picture);
            return Other{Game::userID, name, Game::userPortrait()};
        };
        const Other nadia = signUp("6673100011", "Nadia", face(240, 130, 60));
        const Other omar = signUp("6673100022", "Omar", face(60, 190, 120));
        const Other priya = signUp("6673100033", "Priya", face(190, 80, 220));
        // Signed up last on purpose: the session stays with this account, so the row, the undos
        // and the search below belong to Rosa. A sign-up added after this line would change whose
        // screens are shown.
        const Other me = signUp("6673100044", "Rosa", face(70, 140, 240));
        Game::setUserUndos(5);

        // The menu's canvas with the top panel and the challenge row, which the profile screen
        // takes when it opens.
        scene::Node& canvas = app.scenes().createScene("Menu").createRoot("MenuCanvas");
        canvas.addComponent<scene::Canvas>();
        scene::Node* backdrop = canvas.addChild("Backdrop");
        backdrop->transform().anchorMin = {0, 0};
        backdrop->transform().anchorMax = {1, 1};
        backdrop->addComponent<scene::Image>().color = scene::Color::rgba8(0x0E, 0x3A, 0x7A);
        if (!scene::Resources::instantiate(home::TopPanelControl::kPrefab, &canvas) ||
            !scene::Resources::instantiate(home::ChallengeSlotsControl::kPrefab, &canvas)) {
            print("zorvex-screens: the challenge row could not be made");
            return 1;
        }
        ui.frames(2);
        home::ProfileScreenControl::Show();
        ui.frames(2);
        const auto& user = Game::payload().user;
        // The payload may lack the user or the challenges, and then no suggestions are set. They
        // are handed over here because this canvas has no real menu to do it.
        if (user && user->challenges) home::ChallengeScreens::current().SetSuggestions(user->challenges->suggestions);

        // Refers to the row in the hand-made scene, so it must not be used after the real menu is
        // loaded below.
        auto& row = *home::ChallengeSlotsControl::instance;
        // Swaps the row to another set. The stored slots and the visible ones are both cleared
        // first, so that nothing of the previous set is left when the new one arrives.
        auto showSet = [&](const std::vector<ChallengeActivePayload>& set) {
            row.slots.clear();
            for (auto* s : row.visibleSlots) s->Clear();
            home::ChallengeScreens::current().SetActiveChallenges(set);
            ui.advance(2);  // the pop-in and the pictures
        };
        const std::string slots = "MenuCanvas/TopPanel/ProfileScreen/SlotsOffset/ChallengeSlots";
        showSet({challenge("turn", "ACTIVE", me, nadia, false, {40}, {60}), challenge("wait", "ACTIVE", me, omar, true, {50}),
                 challenge("sent", "REQUESTED", me, priya, true), challenge("new", "REQUESTED", me, nadia, false)});
        shot("40_challenges_in_play");

        // The set-up from a suggestion: with undos, the wager raised once; without, the shop.
        ui.tap(slots + "/Suggestions/Row/Suggestion01");
        waitFor([] { return board::TopDialog().has_value(); }, 10);
        // The wager can be raised only once the dialog's control exists, so the wait for the
        // dialog comes first.
        if (home::ChallengeControl::instance) home::ChallengeControl::instance->WagerUp();
        ui.advance(1);
        shot("41_challenge_setup");
        // Closed, with half a second to settle, before the next tap: a dialog still on top would
        // satisfy the next wait at once.
        PopupWindow::CloseAll();
        ui.advance(0.5);
        // Set before the tap, so that the dialog opens with no undos to wager. The 5 are put back
        // after the picture.
        Game::setUserUndos(0);
        ui.tap(slots + "/Suggestions/Row/Suggestion02");
        waitFor([] { return board::TopDialog().has_value(); }, 10);
        ui.advance(1);
        shot("42_challenge_setup_no_undos");
        PopupWindow::CloseAll();
        ui.advance(0.5);
        Game::setUserUndos(5);

        // The empty slot: the user search in challenge mode, a result's card with its challenge
        // button.
        ui.tap(slots + "/Slot4");
        ui.frames(2);
        // The first letters of Omar, who signed up above, so there is a player to find. The first
        // result is tapped only after the wait for a non-empty list.
        ui.type("SearchUserCanvas/Window/InputField", "Oma");
        ui.tap("SearchUserCanvas/Window/SearchButton");
        waitFor([] { return home::SearchUser::instance && !home::SearchUser::instance->list.empty(); }, 30);
        ui.advance(1);
        shot("43_challenge_search");
        ui.tap("SearchUserCanvas/Window/List/Viewport/Content/User0");
        ui.advance(1);
        shot("44_challenge_search_card");
        ui.tap("SearchUserCanvas/Profile/Challenge");
        waitFor([] { return board::TopDialog().has_value(); }, 10);
        ui.advance(1);
        shot("45_challenge_setup_from_search");
        PopupWindow::CloseAll();
        ui.advance(0.5);

        // Five ended challenges. "won" and "lost" keep the status ACTIVE, so it is their three
        // rounds a side that tell the result: 270 to 30 and the reverse. In "tie" the rounds
        // differ but both sides add up to 150: 40 + 50 + 60 and 60 + 50 + 40.
        showSet({challenge("won", "ACTIVE", me, nadia, true, {90, 90, 90}, {10, 10, 10}),
                 challenge("lost", "ACTIVE", me, omar, true, {10, 10, 10}, {90, 90, 90}),
                 challenge("no", "DECLINED", me, priya, true), [&] {
                     // An expired challenge has no status of its own: it is a declined one with
                     // the reason EXPIRED, which sets it apart from the plain refusal before it.
                     // The lambda is called on the spot because challenge() takes no reason.
                     auto c = challenge("old", "DECLINED", me, nadia, true);
                     c.reason = "EXPIRED";
                     return c;
                 }(),
                 challenge("tie", "FINISHED", me, omar, false, {40, 50, 60}, {60, 50, 40})});
        shot("46_challenges_finished");
        // The expired one, wherever the sort put it.
        for (int i = 0; i < home::kMaxSlots; ++i) {
            // The position in visibleSlots is also the number in the node's name, so a match at i
            // = 2 taps Slot2.
            if (row.visibleSlots[static_cast<std::size_t>(i)]->ID != "old") continue;
            ui.tap(slots + "/Slot" + std::to_string(i));
        }
        waitFor([] { return board::TopDialog().has_value(); }, 10);
        ui.advance(1);
        shot("47_challenge_expired");
        PopupWindow::CloseAll();
        // The settled tie: both wagers came back.
        for (int i = 0; i < home::kMaxSlots; ++i) {
            if (row.visibleSlots[static_cast<std::size_t>(i)]->ID != "tie") continue;
            ui.tap(slots + "/Slot" + std::to_string(i));
        }
        waitFor([] { return board::TopDialog().has_value(); }, 10);
        ui.advance(1);
        shot("47b_challenge_tie");
        PopupWindow::CloseAll();

        // The real menu: its arrival hands the server's suggestions to the row on the home
        // page, which gives them a place under the row.
        app.scenes().loadScene("main_menu");
        // A non-empty list of suggestions is the sign that the menu has arrived and handed them
        // over; loading the scene alone does not show that.
        waitFor([] { return home::ChallengeControl::instance && !home::ChallengeControl::instance->suggestions.empty(); }, 30);
        ui.advance(3);
        // Clears any dialog opened on arrival, so that it does not cover the row in the picture.
        PopupWindow::CloseAll();
        ui.advance(1);
        shot("48_home_with_suggestions");
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return status;
}

}  // namespace zorvex::launcher
