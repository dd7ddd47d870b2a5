// The menu scene from its layout, headless, without a server: the leaderboard panel (tabs, the
// daily board's rows drawn from a small pool while a long list scrolls, captions), the home page's
// jackpots and play button, and the bonus-zone slider.
#include <gtest/gtest.h>

#include <ctime>

#include "app/dialogs/popup_window.h"
#include "app/widgets/portrait_control.h"
#include "home/neighbours.h"
#include "platform/sim/permissions/sandbox_permissions.h"
#include "platform/sim/push/sandbox_push.h"
#include "home/menu/menu_push.h"
#include "game/session/game.h"
#include "home/leaderboards/leaderboard_control.h"
#include "home/menu/home_bonus_zone_control.h"
#include "home/menu/home_screen_control.h"
#include "home/menu/menu_control.h"
#include "home/menu/register_menu.h"
#include "home/circle/bottom_tabs_control.h"
#include "net/connection/recording_effects.h"
#include "tests/app/dialog_fixture.h"

namespace zorvex::home {
namespace {

// Each path is built from the one before. Within one source file such constants are initialised in
// the order they are written, so this order has to stay. The last one ends in a slash so that a
// row's number can be added to it.
const std::string kHome = "MenuCanvas/Menu/Home";
const std::string kBoards = kHome + "/Leaderboards";
const std::string kDaily = kBoards + "/Frame/Lists/Daily";
const std::string kRows = kDaily + "/Viewport/Content/";

// Runs the real menu layout over the dialog fixture. Scene changes are caught by the effects
// recorder, so a test can read which scene was asked for and still look at the menu.
class MenuScreenTest : public dialog_test::DialogTest {
protected:
    // The base fixture comes first, then the controller types, because the layout can only be
    // loaded by open() once its components are registered.
    void SetUp() override {
        DialogTest::SetUp();
        RegisterDialogControllers();
        if (!scene::ComponentRegistry::has("PortraitControl")) PortraitControl::registerType();
        RegisterMenuControllers();
        Game::ResetState();
        // A loopback address, so requests to the server stay on the machine.
        Game::settings().server = "http://127.0.0.1:9/";
        ConnectionEffects::install(effects);
    }
    // Undone in the opposite order to SetUp: the recorder is taken out and the game state cleared
    // while the base fixture is still standing.
    void TearDown() override {
        ConnectionEffects::install(nullptr);
        Game::ResetState();
        DialogTest::TearDown();
    }
    // Loads the menu and leaves the leaderboards on show. What the menu reads on arrival has to be
    // set before this call, as the zone slider's test does with its payload.
    void open() {
        scenes.loadScene("main_menu");
        ui.frames(3);
        ASSERT_NE(LeaderboardControl::instance, nullptr);
        // The boards are the bottom bar's second tab (chosen as the bar does, without its click).
        ui.find("MenuCanvas/Menu/BottomTabs").getComponent<BottomTabsControl>()->SelectTab(1);
        ui.frames(1);
    }
    // Builds n entries whose fields all follow from their index, so any row can be checked by
    // arithmetic. For i = 899 with ids from 1: name p900, score 5000 - 899 = 4101, amount $25 +
    // 899 % 3 = $27, own score 899.
    static std::vector<LeaderboardEntryPayload> winners(int n, int firstId = 1) {
        std::vector<LeaderboardEntryPayload> out;
        for (int i = 0; i < n; ++i) {
            LeaderboardEntryPayload e;
            e.user = UserPayload{};
            e.user->id = firstId + i;
            e.user->username = "p" + std::to_string(firstId + i);
            e.score = 5000 - i;
            e.amount = "$" + std::to_string(25 + i % 3);
            e.date = "day " + std::to_string(i + 1);
            e.yourScore = i;
            out.push_back(e);
        }
        return out;
    }
    LeaderboardListControl& daily() { return *LeaderboardControl::instance->daily.list; }
    // Counts only active children, so pooled rows that wait unused are left out. The path constant
    // ends in a slash, which is cut off to name the Content node itself.
    int activeRows() {
        int n = 0;
        for (const auto& c : ui.find(kRows.substr(0, kRows.size() - 1)).children()) n += c->activeSelf();
        return n;
    }

    std::shared_ptr<RecordingEffects> effects = std::make_shared<RecordingEffects>();
};

// The list makes about a screenful of rows and gives them new entries as they scroll in. A row
// node is named after its entry's place from one, so "001" disappears once that entry leaves the
// view and "900" turns up when it enters.
TEST_F(MenuScreenTest, TheDailyBoardDrawsAThousandWinnersFromAFewRowsWhileScrolling) {
    open();
    LeaderboardControl::Show(LeaderboardType::Daily, false);
    LeaderboardControl::SetList(LeaderboardType::Daily, winners(1000), {}, "1234.5");
    ui.frame();
    EXPECT_EQ(ui.text(kRows + "001/Name"), "p1");
    EXPECT_EQ(ui.text(kRows + "001/Rank"), "$25") << "the daily board ranks by the amount won";
    EXPECT_EQ(ui.text(kRows + "001/Date"), "day 1");
    EXPECT_EQ(ui.text(kRows + "001/Points/Value"), "5,000");
    EXPECT_EQ(ui.find(kRows + "001/Points").size().x, 130) << "five characters: 15 x 5 + 55";
    // The caption drops the fraction, while the value under it keeps it in hundredths: "1234.5"
    // shows as 1,234 and is stored as 123450.
    EXPECT_EQ(ui.text(kBoards + "/Tabs/Daily/Tab/Value/Label"), "1,234 pts");
    EXPECT_EQ(LeaderboardControl::instance->daily.value, 123450);
    EXPECT_LE(daily().rowsMade(), 10u) << "a screenful of rows, not one per entry";

    // A player's drag scrolls the list: rows that left the view show the entries coming in.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(ui.drag(kDaily, {0, 300})) << ui.lastError();
    ui.frame();
    EXPECT_GT(daily().scrolled(), 600);
    EXPECT_EQ(ui.findOptional(kRows + "001"), nullptr) << "scrolled out of view";
    // The distance a drag covers is left open, so the expected row is worked out from the scroll
    // position. With six and a half rows scrolled away, top is 6, index 7 is the first row wholly
    // in view, and its name is p8 because the ids start at 1.
    const int top = static_cast<int>(daily().scrolled() / daily().rowHeight());
    LeaderboardRowControl* row = daily().rowFor(static_cast<std::size_t>(top + 1));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->portrait()->nameLabel->text(), "p" + std::to_string(top + 2));
    const std::size_t pool = daily().rowsMade();
    EXPECT_LE(pool, 10u);

    // scrollTo takes an index from zero, so this brings entry 898 to the top and entry 900 two
    // rows below it.
    daily().scrollTo(897);
    ui.frame();
    EXPECT_EQ(ui.text(kRows + "900/Name"), "p900");
    EXPECT_EQ(ui.text(kRows + "900/Points/Value"), "4,101");
    EXPECT_EQ(ui.text(kRows + "900/Rank"), "$27");
    EXPECT_EQ(ui.text(kRows + "900/YourScore"), "899");
    // The same pool size after a jump of several hundred entries shows that rows are taken over
    // and not added.
    EXPECT_EQ(daily().rowsMade(), pool) << "scrolling made no rows";
}

// Goes from five entries to three and then to none. The rows made for five stay in the pool and
// are only switched off, so the number made does not fall when the list gets shorter.
TEST_F(MenuScreenTest, RefillingTheBoardReusesRowsAndKeepsSparesForLater) {
    open();
    LeaderboardControl::SetList(LeaderboardType::Daily, winners(5), {}, std::nullopt);
    ui.frame();
    const std::size_t made = daily().rowsMade();
    auto three = winners(3, 3);  // players 3, 4, 5, now first
    LeaderboardControl::SetList(LeaderboardType::Daily, three, {}, "7.25");
    ui.frame();
    EXPECT_EQ(activeRows(), 3);
    EXPECT_EQ(ui.text(kRows + "001/Name"), "p3");
    EXPECT_EQ(ui.text(kRows + "003/Name"), "p5");
    EXPECT_EQ(daily().rowsMade(), made) << "the spare rows wait, inactive";
    // The same rule as for large values: 7.25 shows as 7 and is stored as 725.
    EXPECT_EQ(ui.text(kBoards + "/Tabs/Daily/Tab/Value/Label"), "7 pts");
    EXPECT_EQ(LeaderboardControl::instance->daily.value, 725);
    EXPECT_FALSE(ui.isActive(kDaily + "/Empty"));
    // An empty list has to clear what the last one left: the rows go inactive, the "Empty" node
    // comes up and the top leader falls back to id 0.
    LeaderboardControl::SetList(LeaderboardType::Daily, {}, {}, "0");
    ui.frame();
    EXPECT_EQ(activeRows(), 0);
    EXPECT_TRUE(ui.isActive(kDaily + "/Empty"));
    EXPECT_EQ(daily().topLeader.ID, 0);
    // Other boards are not the menu's to fill through this call.
    LeaderboardControl::SetList(LeaderboardType::Weekly, winners(2), {}, "9");
    EXPECT_EQ(LeaderboardControl::instance->weekly.list->count(), 0u);
}

// Set is called on the daily board directly, past the panel, to check what the list remembers
// apart from its rows: the last winner, the top entry and the place of the player.
TEST_F(MenuScreenTest, TheBoardKnowsItsWinnerAndThePlayersOwnRow) {
    open();
    Game::userID = 4;
    WinnerPayload none;  // user id 0: nobody won
    auto& rows = LeaderboardControl::instance->daily;
    rows.Set(winners(5), none, std::nullopt);
    EXPECT_EQ(daily().lastWinner.ID, 0);
    EXPECT_EQ(daily().player.ID, 4);
    // Counted from zero: the ids run from 1 to 5, so player 4 is at index 3.
    EXPECT_EQ(daily().playerIndex(), 3);
    EXPECT_EQ(daily().topLeader.name, "p1");
    WinnerPayload w;
    w.user_id = 9;
    w.username = "zed";
    rows.Set(winners(2), w, std::nullopt);
    EXPECT_EQ(daily().lastWinner.name, "zed");
    EXPECT_EQ(daily().lastWinner.score, 0) << "no score sent";
    // The second list holds only ids 1 and 2. Player 4 is not among them, so the index from the
    // list before has to be replaced by -1.
    EXPECT_EQ(daily().playerIndex(), -1);
}

// Choosing a board moves the colours and the list together. Friends is different: it becomes the
// current tab and takes the selected colours, but the board chosen before it, here Weekly, is not
// given the deselected ones.
TEST_F(MenuScreenTest, TabsSelectTheirBoardAndFriendsLeavesTheSelectionColoured) {
    open();
    LeaderboardControl& panel = *LeaderboardControl::instance;
    LeaderboardControl::Show(LeaderboardType::Daily, false);
    EXPECT_EQ(clicks(), 0) << "the arrival selects without a sound";
    ASSERT_TRUE(ui.tap(kBoards + "/Tabs/Weekly")) << ui.lastError();
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(panel.currentTabType, LeaderboardType::Weekly);
    // The chosen tab is set 10 lower than the others, and the tab that loses the choice goes back
    // to 0.
    EXPECT_EQ(ui.find(kBoards + "/Tabs/Weekly/Tab").transform().anchoredPosition.y, -10);
    EXPECT_EQ(ui.find(kBoards + "/Tabs/Daily/Tab").transform().anchoredPosition.y, 0);
    EXPECT_TRUE(ui.isActive(kBoards + "/Frame/Lists/Weekly"));
    EXPECT_FALSE(ui.isActive(kDaily));
    EXPECT_EQ(panel.weekly.titleLabel->color, panel.tabSelect.title);
    EXPECT_EQ(panel.daily.titleLabel->color, panel.tabDeselect.title);

    ASSERT_TRUE(ui.tap(kBoards + "/Tabs/Friends"));
    EXPECT_EQ(panel.friends.titleLabel->color, panel.tabSelect.title);
    EXPECT_EQ(panel.weekly.titleLabel->color, panel.tabSelect.title) << "the board's tab keeps its colours";
    EXPECT_EQ(panel.currentTab, panel.friends.tab);
    EXPECT_TRUE(ui.isActive(kBoards + "/Frame/Lists/Friends"));
    // The strip's follow view comes up over the page, the tabs still in reach to leave it.
    ASSERT_TRUE(ui.isActive("MenuCanvas/Menu/TopPlayers/Strip/Friends"));
    ASSERT_TRUE(ui.tap(kBoards + "/Tabs/Daily")) << ui.lastError();
    EXPECT_FALSE(ui.isActive(kBoards + "/Frame/Lists/Friends"));
    ASSERT_TRUE(ui.tap(kBoards + "/Tabs/Friends"));
    // The slider moves over time, so it is read a second later and with a tolerance of 1.
    ui.advance(1);
    EXPECT_NEAR(ui.find(kBoards + "/Tabs/TabSlide").transform().anchoredPosition.x,
                ui.find(kBoards + "/Tabs/Friends").transform().anchoredPosition.x, 1)
        << "the slider glides under the chosen tab";
}

// Player 20 is at index 19 of 30. The pinned copy shows only while that row is outside the view,
// and at the edge the row left by: the bottom while it is further down, the top once it has been
// passed.
TEST_F(MenuScreenTest, ThePlayersOwnRowSticksToTheEdgeWhileItsRowIsOutOfView) {
    open();
    Game::userID = 20;
    LeaderboardsPayload boards;
    boards.weekly = winners(30);
    // The weekly board is filled through SetBoards, because SetList leaves boards other than the
    // daily one alone.
    LeaderboardControl::SetBoards(boards);
    ASSERT_TRUE(ui.tap(kBoards + "/Tabs/Weekly"));
    ui.frame();
    const std::string pinned = kBoards + "/Frame/Lists/PlayerRow";
    LeaderboardListControl& weekly = *LeaderboardControl::instance->weekly.list;
    // Positions are measured down from the top edge, so the top is 0 and lower places are
    // negative.
    auto y = [&] { return ui.find(pinned).transform().anchoredPosition.y; };
    EXPECT_TRUE(ui.isActive(pinned)) << "row 20 is below the view";
    EXPECT_EQ(ui.text(pinned + "/Rank"), "20");
    EXPECT_EQ(ui.text(pinned + "/Name"), "p20");
    const float bottom = y();
    EXPECT_LT(bottom, -300);
    // Index 17 goes to the top, which leaves the player's index 19 two rows below it and inside
    // the view.
    weekly.scrollTo(17);
    ui.frame();
    EXPECT_FALSE(ui.isActive(pinned)) << "its own row is in view";
    // Now index 19 is above the view, so the copy comes back at the other edge.
    weekly.scrollTo(25);
    ui.frame();
    EXPECT_TRUE(ui.isActive(pinned));
    EXPECT_EQ(y(), 0) << "above the view: at the top edge";
    ASSERT_TRUE(ui.tap(kBoards + "/Tabs/Global"));
    ui.frame();
    EXPECT_FALSE(ui.isActive(pinned)) << "the all-time board does not list the player";
}

// Added up, the waits look at 4.9 s, 5.1 s, 5.2 s, 7.6 s and 10.0 s. The Friends caption is gone
// at 5.1 s and back at 5.2 s, so a blink is short, and a wait of another length could miss it.
TEST_F(MenuScreenTest, TabCaptionsBlinkInTurnAfterFiveSeconds) {
    open();
    auto title = [&](const char* tab) { return ui.isActive(kBoards + "/Tabs/" + tab + "/Tab/Title"); };
    ui.advance(4.9);
    EXPECT_TRUE(title("Friends"));
    ui.advance(0.2);
    EXPECT_FALSE(title("Friends")) << "the first blink starts";
    EXPECT_TRUE(title("Daily"));
    ui.advance(0.1);
    EXPECT_TRUE(title("Friends"));
    ui.advance(2.4);
    // blinkingTab gives an index and not a name: 1 stands for Daily and 3 for Global.
    EXPECT_EQ(LeaderboardControl::instance->blinkingTab(), 1) << "Daily next, 2.4 s later";
    ui.advance(2.4);
    EXPECT_EQ(LeaderboardControl::instance->blinkingTab(), 3) << "then Global";
}

// The labels stay empty until a payload brings prizes. The daily prize fills "Daily" and the
// jackpot prize fills "Instant", each with separators and two decimals.
TEST_F(MenuScreenTest, TheHomePageShowsTheJackpotsAndPlayStartsAGame) {
    open();
    EXPECT_EQ(ui.text(kHome + "/Jackpot/Daily/Value"), "") << "nothing before a feed";
    Payload p;
    p.game = GamePayload{};
    p.game->config = PayloadConfig{};
    p.game->config->prizes = Prizes{};
    p.game->config->prizes->daily = {1234.5f};
    p.game->config->prizes->jackpot = {10000};
    Game::setPayload(p);
    ui.frame();
    EXPECT_EQ(ui.text(kHome + "/Jackpot/Daily/Value"), "$1,234.50");
    EXPECT_EQ(ui.text(kHome + "/Jackpot/Instant/Value"), "$10,000.00");
    ASSERT_TRUE(ui.tap(kHome + "/Play"));
    // The recorder only notes the scene, so the menu stays loaded and the switch from menu to
    // loader can still be seen.
    EXPECT_EQ(effects->scenes, std::vector<std::string>{"offline_game"});
    EXPECT_TRUE(ui.isActive("MenuCanvas/Loader"));
    EXPECT_FALSE(ui.isActive("MenuCanvas/Menu"));
}

// The zones go into the payload before the menu opens, and the slider is expected to be built from
// them by then. The total is the threshold times the zone's factor: 10 x 2 = 20 in the second zone
// and 20 x 3 = 60 in the third.
TEST_F(MenuScreenTest, TheZoneSliderFollowsTheDragAndSettlesOnTheNearestZone) {
    Payload p;
    p.game = GamePayload{};
    p.game->config = PayloadConfig{};
    p.game->config->zones = {BonusZone{0, "No Zone", "", false, 0, 1, 0, 0},
                             BonusZone{10, "Double Zone", "Your points|doubled", false, 0, 2, 0, 0},
                             BonusZone{20, "Triple Zone", "Three|times", false, 0, 3, 0, 0}};
    Game::setPayload(p);
    open();
    const std::string slider = kHome + "/BonusZones";
    HomeBonusZoneControl* z = ui.find(slider).getComponent<HomeBonusZoneControl>();
    ASSERT_TRUE(z->built());
    EXPECT_EQ(ui.text(slider + "/Score"), "0");
    EXPECT_EQ(ui.text(slider + "/Name"), "No Zone");
    // Dragged most of the way to the second zone: 10 and a share of the way to 20.
    ASSERT_TRUE(ui.drag(slider, {-z->step * 1.3f, 0}, 4)) << ui.lastError();
    ui.advance(1.5);
    EXPECT_EQ(z->zoneIndex, 1);
    EXPECT_EQ(ui.text(slider + "/Score"), "10") << "settled on the exact threshold";
    EXPECT_EQ(ui.text(slider + "/Name"), "Double Zone");
    // The bar in the zone's text is shown as a space here.
    EXPECT_EQ(ui.text(slider + "/Description"), "Your points doubled");
    EXPECT_EQ(ui.text(slider + "/Amount"), "Total Points: 20");
    EXPECT_TRUE(ui.isActive(slider + "/Icon"));
    EXPECT_NEAR(z->offset(), -z->step * 5, 0.01);
    // Ten steps more would run past the three zones, so the index stops at 2.
    ASSERT_TRUE(ui.drag(slider, {-z->step * 10, 0}, 4));
    ui.advance(1.5);
    EXPECT_EQ(z->zoneIndex, 2) << "held at the last zone";
    EXPECT_EQ(ui.text(slider + "/Amount"), "Total Points: 60");
}

// The hours cover both ends of the 12-hour clock: 0:30 reads 12:30 AM and 12:00 reads 12:00 PM,
// while 21:05 becomes 9:05 PM. The time is printed as it stands, with no shift to a local zone.
TEST(MenuDates, WinnersDatesReadAsTheServerSentThem) {
    using namespace std::chrono;
    struct Case {
        sys_days day;
        int h, m;
        const char* text;
    } cases[] = {
        {sys_days{2026y / March / 3}, 21, 5, "Tue, March 3rd at 9:05 PM"},
        {sys_days{2026y / December / 22}, 9, 0, "Tue, December 22nd at 9:00 AM"},
        {sys_days{2026y / July / 11}, 0, 30, "Sat, July 11th at 12:30 AM"},
        {sys_days{2026y / January / 21}, 12, 0, "Wed, January 21st at 12:00 PM"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(menu::FormatDate(DateTime{c.day + hours(c.h) + minutes(c.m)}), c.text);
    // The last digit decides, except for 11, 12 and 13: 21, 22 and 23 take st, nd and rd, but
    // those three take th.
    const std::pair<int, const char*> suffixes[] = {{1, "st"}, {2, "nd"}, {3, "rd"}, {4, "th"}, {11, "th"},
                                                   {12, "th"}, {13, "th"}, {21, "st"}, {22, "nd"}, {23, "rd"},
                                                   {30, "th"}, {31, "st"}};
    for (const auto& [day, suffix] : suffixes) EXPECT_EQ(menu::GetDaySuffix(day), suffix) << day;
}

// The menu's rules that need no server: the notification question, the challenge hand-over and
// the arrival of a player who is not signed in.
class MenuRulesTest : public MenuScreenTest {
protected:
    // Replaces the permissions, the push service and the challenge screens with recorders and
    // keeps what was there before for TearDown. The "already asked" flag is shared by the whole
    // run, so it has to be cleared here or a question in one test would silence the next.
    void SetUp() override {
        MenuScreenTest::SetUp();
        previousPermissions = Permissions::install(permissions);
        previousPush = PushNotifications::install(push);
        previousScreens = ChallengeScreens::install(screens);
        menu::promptNotificationShown = false;
    }
    // The earlier services go back before the base fixture is taken down.
    void TearDown() override {
        Permissions::install(previousPermissions);
        PushNotifications::install(previousPush);
        ChallengeScreens::install(previousScreens);
        MenuScreenTest::TearDown();
    }
    struct RecordingScreens : ChallengeScreens {
        std::vector<std::string> active;
        // Starts at -1, so a call with an empty list, which gives 0, can be told from no call at
        // all.
        int suggestions = -1;
        void SetActiveChallenges(const std::vector<ChallengeActivePayload>& list) override {
            for (const auto& c : list) active.push_back(c.id);
        }
        void SetSuggestions(const std::vector<UserChallengePayload>& users) override {
            suggestions = static_cast<int>(users.size());
        }
    };
    // The recorders may use the engine, because the base fixture's members are built before those
    // of this class.
    std::shared_ptr<sim::SandboxPermissions> permissions = std::make_shared<sim::SandboxPermissions>(engine);
    std::shared_ptr<Permissions> previousPermissions;
    std::shared_ptr<sim::SandboxPush> push = std::make_shared<sim::SandboxPush>(engine);
    std::shared_ptr<PushNotifications> previousPush;
    std::shared_ptr<RecordingScreens> screens = std::make_shared<RecordingScreens>();
    std::shared_ptr<ChallengeScreens> previousScreens;
};

TEST_F(MenuRulesTest, ASignedOutPlayerGetsNoQuestionsAndTheRefreshStartsAMinuteLater) {
    open();
    ASSERT_TRUE(ui.waitUntil([] { return menu::instance->arrivalDone(); }, 1));
    EXPECT_FALSE(menu::instance->updatingScores);
    // The timer holds the moment of the next refresh and not a remaining time, so it is compared
    // with the clock plus 60.
    EXPECT_NEAR(menu::instance->updateScoresTimer, clock.time() + 60, 0.1);
    EXPECT_FALSE(PopupWindow::IsVisible());
}

// Walks the rule through its states. Below four launches nothing is stored. At four the day is
// stored and nothing asked, and the same day stays quiet. A later day asks and stores the new
// date.
TEST_F(MenuRulesTest, TheNotificationQuestionComesFromTheFourthLaunchOnALaterDayAndOncePerRun) {
    openService();
    open();
    Preferences& prefs = Preferences::current();
    prefs.setInt(menu::LAUNCH_KEY, 3);
    menu::instance->notificationRule();
    EXPECT_FALSE(prefs.hasKey(menu::NOTIFICATION_KEY)) << "three launches: nothing yet";
    prefs.setInt(menu::LAUNCH_KEY, 4);
    menu::instance->notificationRule();
    EXPECT_EQ(prefs.getString(menu::NOTIFICATION_KEY), menu::ShortDate());
    ui.frames(2);
    EXPECT_FALSE(PopupWindow::IsVisible()) << "the day it is reached: stored, no question";
    menu::instance->notificationRule();
    ui.frames(2);
    EXPECT_FALSE(PopupWindow::IsVisible()) << "the same day";

    // Only the calendar moves on by a day; the launch count stays at 4.
    clock.setUtc(clock.utcNow() + std::chrono::hours(24));
    menu::instance->notificationRule();
    ASSERT_TRUE(ui.waitUntil([] { return PopupWindow::IsVisible(); }, 2)) << "the next day, not yet allowed";
    EXPECT_EQ(prefs.getString(menu::NOTIFICATION_KEY), menu::ShortDate());
    // Its button asks the system; once allowed, the device is registered for the player's user
    // id (never the key).
    MenuPush::SetUp("4711", "", "");
    // Prepares the answer the sandbox gives when the system is asked, so the tap on the button
    // ends in Granted.
    push->scriptPermission(true);
    settle();
    ASSERT_TRUE(ui.tap(button1(persistent())));
    ui.frames(3);
    EXPECT_EQ(push->permission(), PushPermission::Granted);
    EXPECT_EQ(push->registeredUser(), "4711");
    EXPECT_FALSE(push->token().empty());
    PopupWindow::CloseAll();
    ui.frames(2);

    clock.setUtc(clock.utcNow() + std::chrono::hours(24));
    permissions->requests.clear();
    // The stored day is set far back, so the date no longer holds the question off and what keeps
    // it away is the permission and the flag.
    prefs.setString(menu::NOTIFICATION_KEY, "1/1/2000");
    menu::instance->notificationRule();
    ui.frames(3);
    EXPECT_FALSE(PopupWindow::IsVisible()) << "allowed now, and asked once per run anyway";
}

// The quiet time has to be unbroken. The two quiet stretches of 0.5 s and 0.8 s add up to more
// than a second, yet the wait goes on, because the overlay between them started it again. The last
// 0.3 s brings the second stretch to 1.1 s and ends it.
TEST_F(MenuRulesTest, AQuietWaitStartsOverWhenSomethingComesUpDuringIt) {
    struct Overlay : MenuOverlays {
        bool shown = true;
        bool AnyVisible() const override { return shown; }
    };
    auto overlay = std::make_shared<Overlay>();
    auto previous = MenuOverlays::install(overlay);
    open();
    bool done = false;
    // The flag is passed as a parameter and not captured. A coroutine keeps its parameters in its
    // own frame, but captures live in the lambda, which is a temporary and gone once this
    // statement ends. The reference stays good because done outlives the routine's work.
    menu::instance->startRoutine([](bool& done) -> Routine {
        co_await menu::afterNoPopupIsVisibleWaitForSeconds(1);
        done = true;
    }(done));
    ui.advance(3);
    EXPECT_FALSE(done) << "something is on screen";
    overlay->shown = false;
    ui.advance(0.5);
    overlay->shown = true;  // the profile opened half-way
    ui.advance(0.1);
    overlay->shown = false;
    ui.advance(0.8);
    EXPECT_FALSE(done) << "a whole quiet second again";
    ui.advance(0.3);
    EXPECT_TRUE(done);
    // The overlay was installed by this test and not by the fixture, so it is also put back here.
    MenuOverlays::install(previous);
}

// Five challenges try the filter. An active one stays even after 400 days. A declined one stays at
// 20 days and is dropped at 21. One between players 5 and 6 is not this player's, and a declined
// one whose date cannot be read is dropped too.
TEST_F(MenuRulesTest, ChallengesOfThePlayerGoToTheirScreensAndOldDeclinedOnesAreDropped) {
    open();
    ChallengeScreens::install(screens);  // over the menu's own challenge row
    Payload p;
    p.user = FullUserPayload{};
    p.user->id = 7;
    p.user->challenges = ChallengePayload{};
    auto challenge = [](std::string id, int challenger, int opponent, std::string status, int daysAgo) {
        ChallengeActivePayload c;
        c.id = std::move(id);
        c.challenger_id = challenger;
        c.opponent_id = opponent;
        c.status = std::move(status);
        // The text form of the date has no fractions of a second, so the time is cut to whole
        // seconds before the days are taken off.
        const auto t = std::chrono::floor<std::chrono::seconds>(Engine::current().clock().utcNow()) -
                       std::chrono::hours(24 * daysAgo);
        const std::time_t tt = std::chrono::system_clock::to_time_t(t);
        std::tm utc{};
        // The date is written in UTC, like the clock it comes from, so the time zone of the
        // machine cannot move a challenge over the 20 to 21 day limit.
        gmtime_r(&tt, &utc);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
        c.created = text;
        return c;
    };
    p.user->challenges->active = {challenge("mine", 7, 2, "ACTIVE", 400),  challenge("theirs", 7, 3, "DECLINED", 20),
                                  challenge("old", 4, 7, "DECLINED", 21),    challenge("others", 5, 6, "ACTIVE", 1),
                                  challenge("unreadable", 7, 2, "DECLINED", 0)};
    // Overwrites the date of the last entry, so "unreadable" has to stay at the end of the list.
    p.user->challenges->active.back().created = "soon";
    p.user->challenges->suggestions.resize(2);
    Game::setPayload(p);
    menu::instance->SetChallengesAndLeaderboards();
    // The order of the payload is kept for the challenges that pass. The suggestions are handed
    // over on their own, and the recorder notes just how many there were.
    EXPECT_EQ(screens->active, (std::vector<std::string>{"mine", "theirs"}));
    EXPECT_EQ(screens->suggestions, 2);
}

}  // namespace
}  // namespace zorvex::home
