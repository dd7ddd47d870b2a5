// One screenshot per state of the main menu, played headless against the reference server on
// loopback: a few players with scores this week and past daily winners (the player among them,
// with a prize to claim) are written into the server's database, then the menu opens: the win
// announcement, the home page with its challenge row, the daily winners, this week's, all-time and
// super boards, the friends tab and the bonus-zone slider dragged to another zone; then the
// bottom bar's friends panel (a friend added by code, a refused code, the share sheet, its second
// tab) and account page, with the circle screen opened from it and closed again.
//
//   zorvex-menu-screens [--out DIR] [--window]   (default build/release/screens; --window plays in
//                                                 the game's real window, e.g. under xvfb-run)
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include "app/dialogs/popup_window.h"
#include "app/launcher/game_effects.h"
#include "app/launcher/launch_options.h"
#include "app/launcher/launcher.h"
#include "app/launcher/run.h"
#include "game/board/board_control.h"
#include "game/board/board_player.h"
#include "game/session/game.h"
#include "home/menu/contacts_control.h"
#include "home/menu/home_bonus_zone_control.h"
#include "home/menu/menu_control.h"
#include "net/connection/connection_effects.h"
#include "platform/in_app_browser.h"
#include "platform/log.h"
#include "platform/share_sheet.h"
#include "platform/sim/share/sandbox_share_sheet.h"
#include "server/core/calendar.h"
#include "server/core/services.h"
#include "server/main/game_server.h"
#include "server/storage/storage.h"
#include "tools/screens_session.h"

using namespace zorvex;
using namespace zorvex::launcher;
using board::BoardControl;

namespace {

// Players with totals today and on the days before, and a daily winner for each of the last
// five days; the player won yesterday and has not claimed it yet.
void seed(server::GameServer& s, std::int64_t playerId) {
    server::Services& svc = s.services();
    const std::int64_t now = svc.clock.nowMs();
    const std::string today = svc.calendar.dayOf(now);
    const char* names[] = {"Ava Stone", "benji", "Carla_88", "dmitri", "Eun-ji", "farah", "Gus", "hana.k",
                           "Iker", "Jo Wren", "kofi", "Lupe"};
    s.storage().write([&](server::StoreTx& tx) {
        std::vector<std::int64_t> ids;
        for (int i = 0; i < 12; ++i) {
            std::string lc = names[i];
            for (char& c : lc) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            tx.exec("INSERT INTO users (username, username_lc, created_ms) VALUES (?, ?, ?)", {std::string(names[i]), lc, now});
            ids.push_back(tx.one("SELECT id FROM users WHERE username_lc = ?", {lc})->i64(0));
        }
        for (int d = 0; d < 6; ++d) {
            const std::string day = server::Calendar::addDays(today, -d);
            for (std::size_t i = 0; i < ids.size(); ++i) {
                const std::int64_t total = 40 + static_cast<std::int64_t>((i * 37 + static_cast<std::size_t>(d) * 53) % 160);
                tx.exec("INSERT OR IGNORE INTO day_scores (day, user_id, total, updated_ms, last_game) VALUES (?, ?, ?, ?, 0)",
                        {day, ids[i], total, now});
            }
            if (d == 0) continue;
            const std::int64_t winner = d == 1 ? playerId : ids[static_cast<std::size_t>(d * 3) % ids.size()];
            tx.exec("INSERT OR IGNORE INTO winners (type, period, user_id, game_id, score, amount, claim_code, claimed, added_ms) "
                    "VALUES ('daily', ?, ?, 0, ?, ?, ?, ?, ?)",
                    {day, winner, static_cast<std::int64_t>(180 + d * 7), std::string(d % 2 ? "25.00" : "12.50"),
                     "SHOT" + std::to_string(d) + "CODE0", static_cast<std::int64_t>(d == 1 ? 0 : 1), now});
        }
        tx.exec("INSERT OR IGNORE INTO day_scores (day, user_id, total, updated_ms, last_game) VALUES (?, ?, 150, ?, 0)",
                {server::Calendar::addDays(today, -1), playerId, now});
        // Three friends, the second of them the player's referrer.
        for (std::size_t i : {2u, 5u, 9u}) {
            tx.exec("INSERT OR IGNORE INTO friends (user_id, friend_id, created_ms) VALUES (?, ?, ?)", {playerId, ids[i], now});
            tx.exec("INSERT OR IGNORE INTO friends (user_id, friend_id, created_ms) VALUES (?, ?, ?)", {ids[i], playerId, now});
        }
        tx.exec("UPDATE users SET referrer = ? WHERE id = ?", {ids[5], playerId});
        tx.exec("UPDATE users SET referral_code = 'KOFI42' WHERE id = ?", {ids[10]});
    });
    s.tick();
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = "build/release/screens";
    bool window = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--out" && i + 1 < argc) out = argv[i + 1];
        if (std::string(argv[i]) == "--window") window = true;
    }
    Log::setMinimumLevel(LogLevel::Error);
    const Printer print = tools::StdoutPrinter();
    const std::filesystem::path data = tools::ScratchDataFolder("zorvex-menu-screens-");
    std::filesystem::create_directories(out);
    int status = 0;
    {
        std::vector<std::string> args{"zorvex", "--data", data.string()};
        if (!window) args.push_back("--headless");
        LaunchOptions o = tools::GameOptions(args);
        Launcher app(o, FindAssetsFolder(std::string(ZORVEX_SOURCE_DIR) + "/assets"));
        if (!app.start()) {
            std::fprintf(stderr, "zorvex-menu-screens: %s\n", app.error().c_str());
            return 1;
        }
        app.scenes().loadScene(kStartScene);
        scene::Automation& ui = app.automation();
        auto shot = [&](const std::string& name) {
            const std::string file = out + "/" + name + ".png";
            if (SaveShot(app, file, print)) print("wrote " + file);
            else status = 1;
        };
        auto fail = [&](const std::string& why) {
            print("zorvex-menu-screens: " + why);
            status = 1;
        };
        board::BoardPlayer signIn(ui, {});
        const double end = app.clock().time() + 120;
        auto ready = [] { return BoardControl::instance && BoardControl::State() == board::GameState::Playing; };
        while (!ready() && app.clock().time() < end) {
            signIn.step();
            ui.frame();
        }
        if (!ready()) {
            fail("the game did not sign in");
            return 1;
        }
        seed(*app.localServer(), Game::userID);
        ConnectionEffects::current().LoadScene(home::MainMenuSceneControl::SCENE);
        if (!ui.waitUntil([] { return board::TopDialog().has_value(); }, 30)) fail("no win announcement");
        ui.advance(0.6);
        shot("menu_01_win_announcement");
        PopupWindow::CloseAll();
        if (!ui.waitUntil([] { return home::menu::instance && home::menu::instance->arrivalDone(); }, 30) ||
            board::TopDialog()) {
            PopupWindow::CloseAll();
        }
        ui.waitUntil([] { return home::menu::instance && home::menu::instance->arrivalDone(); }, 30);
        PopupWindow::CloseAll();
        ui.advance(1.0);
        shot("menu_02_home_challenge_row");
        const std::string bar = "MenuCanvas/Menu/BottomTabs/Buttons/Tab";
        if (!ui.tap(bar + "1")) fail("no leaderboard tab: " + ui.lastError());
        ui.advance(1.0);
        shot("menu_03_daily_winners");
        const std::string tabs = "MenuCanvas/Menu/Home/Leaderboards/Tabs/";
        int n = 4;
        for (const char* tab : {"Weekly", "Global", "Super", "Friends"}) {
            if (!ui.tap(tabs + tab)) fail(std::string("no tab ") + tab + ": " + ui.lastError());
            ui.advance(1.0);
            std::string lower = tab;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            shot("menu_0" + std::to_string(n) + "_tab_" + lower);
            ++n;
        }
        ui.tap(tabs + "Daily");
        const std::string slider = "MenuCanvas/Menu/Home/BonusZones";
        auto* zones = ui.find(slider).getComponent<home::HomeBonusZoneControl>();
        ui.drag(slider, {-zones->step * 2.4f, 0}, 6);
        ui.advance(1.5);
        shot("menu_08_bonus_zone_slider");

        // The friends panel: the code, a friend added by code, a refused code, the share sheet.
        const std::string contacts = "MenuCanvas/Menu/Contacts/";
        if (!ui.tap(bar + "2")) fail("no contacts tab: " + ui.lastError());
        ui.advance(1.0);
        shot("menu_09_tab_contacts");
        ui.type(contacts + "Code/InputField", "kofi42");
        ui.tap(contacts + "Code/AddButton");
        ui.waitUntil([&] { return !ui.find(contacts).getComponent<home::ContactsControl>()->adding(); }, 30);
        ui.advance(0.5);
        shot("menu_10_contacts_friend_added");
        ui.type(contacts + "Code/InputField", "zz99zz");
        ui.tap(contacts + "Code/AddButton");
        ui.waitUntil([&] { return !ui.find(contacts).getComponent<home::ContactsControl>()->adding(); }, 30);
        ui.advance(0.5);
        shot("menu_11_contacts_code_refused");
        // Headless the sheet answers at once; for the picture, its window chooser.
        std::shared_ptr<ShareSheet> kept;
        if (!window) kept = ShareSheet::install(std::make_shared<sim::SandboxShareSheet>(app.engine(), true));
        ui.tap(contacts + "ShareButton");
        ui.advance(0.5);
        shot("menu_12_share_sheet");
        ui.tap(std::string(sim::SandboxShareSheet::kRoot) + "/Panel/Targets/Messages");
        ui.advance(0.5);
        if (kept) ShareSheet::install(kept);
        ui.tap(contacts + "Tabs/Following");
        ui.advance(0.5);
        shot("menu_13_contacts_second_tab");
        if (!ui.tap(bar + "3")) fail("no account tab: " + ui.lastError());
        ui.advance(1.0);
        shot("menu_14_tab_account");
        ui.tap("MenuCanvas/Menu/Account/CircleButton");
        ui.advance(3.0);
        shot("menu_15_circle_from_account");
        ui.pressBack();
        ui.advance(1.0);
        shot("menu_16_back_on_account");
        ui.tap(bar + "0");
        ui.advance(1.0);
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return status;
}
