// The main menu against the reference server in local mode, headless, driven as a player would:
// the arrival with a daily prize to announce (the prize page opens in the winner's session, and
// each later prompt waits until the one before is closed), and the periodic refresh of the feed
// and the boards on the simulated clock.
#include <gtest/gtest.h>

#include "app/dialogs/popup_window.h"
#include "app/dialogs/popup_window_control.h"
#include "game/session/game.h"
#include "home/leaderboards/leaderboard_control.h"
#include "home/menu/menu_control.h"
#include "net/connection/connection_effects.h"
#include "platform/preferences.h"
#include "platform/sim/browser/headless_browser.h"
#include "server/core/calendar.h"
#include "server/core/services.h"
#include "server/main/game_server.h"
#include "server/storage/storage.h"
#include "tests/e2e/e2e_fixture.h"

namespace zorvex::e2e {
namespace {

using home::LeaderboardControl;

class MenuE2E : public ::testing::Test {
protected:
    void SetUp() override {
        // Each question comes once per run of the game; every test is a new run.
        home::menu::rateUsShown = false;
        home::menu::promptNotificationShown = false;
        app = StartGame(data);
        ASSERT_NE(app, nullptr);
        board::BoardPlayer signIn(ui(), {});
        const double end = app->clock().time() + 120;
        while (!RoundReady() && app->clock().time() < end) {
            signIn.step();
            ui().frame();
        }
        ASSERT_TRUE(RoundReady()) << "signed in and on the game screen";
        player = Game::userID;
        today = server().services().calendar.dayOf(server().services().clock.nowMs());
    }
    void TearDown() override { app.reset(); }

    scene::Automation& ui() { return app->automation(); }
    server::GameServer& server() { return *app->localServer(); }

    // A daily winner `daysAgo` days back: the player, or a new player of that name.
    void addWinner(int daysAgo, const std::string& name, const std::string& amount, bool claimed) {
        const std::string day = server::Calendar::addDays(today, -daysAgo);
        server().storage().write([&](server::StoreTx& tx) {
            std::int64_t id = player;
            if (!name.empty()) {
                tx.exec("INSERT INTO users (username, username_lc, created_ms) VALUES (?, ?, 0)", {name, name});
                id = tx.one("SELECT id FROM users WHERE username_lc = ?", {name})->i64(0);
            }
            tx.exec("INSERT INTO winners (type, period, user_id, game_id, score, amount, claim_code, claimed, added_ms) "
                    "VALUES ('daily', ?, ?, 0, 150, ?, ?, ?, 0)",
                    {day, id, amount, "CODE" + std::to_string(daysAgo) + "/+&", static_cast<std::int64_t>(claimed)});
        });
        server().tick();
    }
    void openMenu() { ConnectionEffects::current().LoadScene(home::MainMenuSceneControl::SCENE); }
    bool dialogTitled(const std::string& title) {
        auto d = board::TopDialog();
        return d && d->title == title;
    }
    bool tapButton(const std::string& label) {
        auto d = board::TopDialog();
        if (!d) return false;
        for (const auto& b : d->buttons)
            if (b.label == label) return ui().tapAt(b.node->worldRect().center());
        return false;
    }
    // Names on the daily board, top first, as far as rows are in view.
    std::vector<std::string> dailyNames() {
        std::vector<std::string> out;
        auto* list = LeaderboardControl::instance ? LeaderboardControl::instance->daily.list : nullptr;
        if (!list) return out;
        for (std::size_t i = 0; i < list->count(); ++i)
            if (auto* row = list->rowFor(i)) out.push_back(ui().text(row->node().path() + "/Name"));
        return out;
    }
    bool arrived() { return home::menu::instance && home::menu::instance->arrivalDone(); }

    DataFolder data;
    std::unique_ptr<launcher::Launcher> app;
    std::int32_t player = 0;
    std::string today;
};

TEST_F(MenuE2E, ArrivalAnnouncesTheDailyWinAndEachPromptWaitsForTheOneBefore) {
    addWinner(1, "", "25.00", false);
    addWinner(2, "rival", "12.50", true);
    Preferences::current().setString(home::menu::NOTIFICATION_KEY, "1/1/2000");  // asked on an earlier day
    openMenu();
    ASSERT_TRUE(ui().waitUntil([] { return board::TopDialog().has_value(); }, 30));
    const auto win = board::TopDialog();
    // The dialog's lines as a person reads them.
    EXPECT_EQ(win->message, "Congratulations! You won the Daily Jackpot of $25.00 for " +
                                server::Calendar::addDays(today, -1) + "!");
    EXPECT_EQ(dailyNames().size(), 2u);
    std::string name;
    server().storage().read([&](server::StoreTx& tx) {
        name = tx.one("SELECT username FROM users WHERE id = ?", {static_cast<std::int64_t>(player)})->text(0);
    });
    EXPECT_EQ(dailyNames().front(), name) << "yesterday's winner first";
    EXPECT_EQ(ui().text("MenuCanvas/Menu/Home/Leaderboards/Frame/Lists/Daily/Viewport/Content/002/Rank"), "$12.5");

    // While the announcement is open nothing else comes up, however long the player looks at it.
    ui().advance(8);
    EXPECT_EQ(board::TopDialog()->message, win->message);
    EXPECT_FALSE(arrived());

    // Its button opens the prize page in the winner's session: the key leaves the address at once.
    ASSERT_TRUE(tapButton(win->buttons.front().label));
    sim::HeadlessBrowser& browser = *app->headlessBrowser();
    ASSERT_TRUE(ui().waitUntil([&] { return !browser.opened().empty() && !browser.loading(); }, 30));
    EXPECT_NE(browser.opened().back().find("claim_code=CODE1%2F%2B%26"), std::string::npos)
        << "the claim code is URL-encoded";
    EXPECT_EQ(browser.page().status, 200) << browser.page().body;
    EXPECT_NE(browser.page().body.find("name=\"claim_code\""), std::string::npos) << "the claim form is shown";
    EXPECT_EQ(browser.page().url.find(Game::settings().userKey), std::string::npos) << browser.page().url;
    browser.close();
    PopupWindow::CloseAll();

    // A second later, the notification question; once it is answered, the rating question.
    ASSERT_TRUE(ui().waitUntil([] { return board::TopDialog().has_value(); }, 10));
    const std::string notification = board::TopDialog()->title;
    ui().advance(5);
    EXPECT_EQ(board::TopDialog()->title, notification) << "the rating waits";
    PopupWindow::CloseAll();
    ASSERT_TRUE(ui().waitUntil([&] { return board::TopDialog().has_value() && board::TopDialog()->title != notification; }, 10));
    PopupWindow::CloseAll();
    EXPECT_TRUE(ui().waitUntil([&] { return arrived(); }, 10));
    EXPECT_NE(Preferences::current().getString(home::menu::NOTIFICATION_KEY), "1/1/2000") << "asked today";

    // Coming back to the menu announces the unclaimed win again, but asks neither question twice.
    openMenu();
    ASSERT_TRUE(ui().waitUntil([] { return board::TopDialog().has_value(); }, 30));
    EXPECT_EQ(board::TopDialog()->message, win->message);
    PopupWindow::CloseAll();
    ASSERT_TRUE(ui().waitUntil([&] { return arrived(); }, 20));
    EXPECT_FALSE(board::TopDialog().has_value());
}

TEST_F(MenuE2E, AClaimedPrizeIsNotAnnouncedAgain) {
    Preferences::current().setInt(home::menu::GLOBAL_GAME_COUNT, 0);  // no rating question
    addWinner(1, "", "25.00", false);
    openMenu();
    ASSERT_TRUE(ui().waitUntil([] { return board::TopDialog().has_value(); }, 30));
    ASSERT_TRUE(tapButton(board::TopDialog()->buttons.front().label));
    sim::HeadlessBrowser& browser = *app->headlessBrowser();
    ASSERT_TRUE(ui().waitUntil([&] { return !browser.opened().empty() && !browser.loading(); }, 30));
    ASSERT_TRUE(browser.submitForm({{"method", "check"}, {"first_name", "Win"}, {"last_name", "Ner"},
                                    {"address", "1 Main St"}, {"zip_postal_code", "10001"}, {"country", "US"}}));
    ASSERT_TRUE(ui().waitUntil([&] { return !browser.loading(); }, 30));
    EXPECT_NE(browser.page().body.find("Your prize claim was received"), std::string::npos) << browser.page().body;
    browser.close();
    PopupWindow::CloseAll();
    ASSERT_TRUE(ui().waitUntil([&] { return arrived(); }, 30));
    PopupWindow::CloseAll();

    openMenu();
    ASSERT_TRUE(ui().waitUntil([&] { return arrived(); }, 30));
    EXPECT_FALSE(board::TopDialog().has_value()) << "nothing left to announce";
}

TEST_F(MenuE2E, TheBoardsRefreshSixtySecondsAfterArrivalThenTenSecondsAfterEachAnswer) {
    Preferences::current().setInt(home::menu::GLOBAL_GAME_COUNT, 0);  // no rating question
    addWinner(3, "early", "25.00", true);
    openMenu();
    ASSERT_TRUE(ui().waitUntil([&] { return arrived(); }, 30));
    EXPECT_EQ(dailyNames(), std::vector<std::string>{"early"});
    const double arrival = app->clock().time();

    addWinner(2, "later", "25.00", true);
    ui().advance(arrival + 58 - app->clock().time());
    EXPECT_EQ(dailyNames(), std::vector<std::string>{"early"}) << "not before 60 s";
    ASSERT_TRUE(ui().waitUntil([&] { return dailyNames().size() == 2; }, 5));
    EXPECT_EQ(dailyNames(), (std::vector<std::string>{"later", "early"}));
    const double first = app->clock().time();
    // Times are read on frames of game time, which add up in floating point: allow a frame's
    // slack either way (a refresh a whole frame early would still fail).
    constexpr double kFrame = 1.0 / 60;
    EXPECT_GE(first - arrival, 60 - kFrame);

    addWinner(1, "latest", "25.00", true);
    ui().advance(8);
    EXPECT_EQ(dailyNames().size(), 2u) << "the next refresh is 10 s after the answer";
    ASSERT_TRUE(ui().waitUntil([&] { return dailyNames().size() == 3; }, 5));
    EXPECT_GE(app->clock().time() - first, 10 - kFrame);
    EXPECT_EQ(dailyNames().front(), "latest");
}

TEST_F(MenuE2E, ARatingIsSentOnlyWithStarsAndThanksOrOpensTheStorePage) {
    Preferences& prefs = Preferences::current();
    ASSERT_GT(prefs.getInt(home::menu::GLOBAL_GAME_COUNT), 0) << "a round was started";
    sim::HeadlessBrowser& browser = *app->headlessBrowser();
    auto rated = [&] {
        std::int64_t r = -1;
        server().storage().read([&](server::StoreTx& tx) {
            r = tx.one("SELECT rating FROM users WHERE id = ?", {static_cast<std::int64_t>(player)})->i64(0);
        });
        return r;
    };
    struct Case {
        int stars;
        const char* after;  // the dialog that follows, or none
        bool store;
    } cases[] = {{0, nullptr, false}, {2, "Thanks For Rating!", false}, {4, nullptr, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stars);
        home::menu::rateUsShown = false;
        prefs.setString(home::menu::LAST_RATE_US, "");
        // A rating makes the server say "do not ask again" (review_prompt "1"); a new case starts fresh.
        server().storage().write([&](server::StoreTx& tx) {
            tx.exec("UPDATE users SET review_prompt = 0 WHERE id = ?", {static_cast<std::int64_t>(player)});
        });
        const std::size_t opened = browser.opened().size();
        openMenu();
        ASSERT_TRUE(ui().waitUntil([] { return board::TopDialog().has_value(); }, 30)) << "the rating question";
        const auto question = board::TopDialog();
        PopupWindowControl::stars = c.stars;
        ASSERT_TRUE(tapButton(question->buttons.front().label));
        if (c.after) {
            ASSERT_TRUE(ui().waitUntil([&] { return dialogTitled(c.after); }, 10));
            PopupWindow::CloseAll();
        }
        ui().advance(2);
        EXPECT_FALSE(board::TopDialog().has_value());
        EXPECT_EQ(browser.opened().size() - opened, c.store ? 1u : 0u);
        if (c.store) {
            EXPECT_EQ(browser.opened().back(), "market://details?id=com.zorvex.game");
        }
        EXPECT_EQ(prefs.getString(home::menu::LAST_RATE_US), c.stars ? Game::settings().version : "");
        EXPECT_EQ(rated(), c.stars) << "0 stars send nothing";
    }
    // Rated for this version: the menu does not ask again.
    home::menu::rateUsShown = false;
    server().storage().write([&](server::StoreTx& tx) {
        tx.exec("UPDATE users SET review_prompt = 0 WHERE id = ?", {static_cast<std::int64_t>(player)});
    });
    openMenu();
    ASSERT_TRUE(ui().waitUntil([&] { return arrived(); }, 30));
    EXPECT_FALSE(board::TopDialog().has_value());
}

}  // namespace
}  // namespace zorvex::e2e
