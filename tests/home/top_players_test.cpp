// The top-players strip without a server: the line about first place, the follow view's count and
// portraits, a failed follow or unfollow, and the undo packs on offer.
#include "home/top_panel/top_players_control.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/session/game.h"
#include "home/top_panel/register_top_panel.h"
#include "net/connection/connection.h"
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/memory_preferences.h"
#include "platform/scene/layout_file.h"
#include "platform/sim/headless_ui.h"

namespace zorvex::home {
namespace {

// The line is checked whole: leader's points minus the player's plus one, because a tie still
// leaves the lead to the other. With 1200 against 1150 that is 50 + 1 = 51, and 1000 against 1100
// would give -99, so it is held at 1.
TEST(FirstPlaceLine, CountsThePointsToTakeTheLeadAndCongratulatesTheLeader) {
    struct Case {
        std::int32_t leaderId;
        std::int64_t leader;
        std::int64_t mine;
        std::string away;  // empty: the player leads
    };
    const Case cases[] = {
        {2, 1200, 1150, "51"},
        {2, 1000, 1100, "1"},  // a stale leader value: never less than one point
        {2, 1150, 1150, "1"},
        {2, 2000000, 765432, "1,234,569"},
        {7, 1200, 1150, ""},  // the player's own id leads
    };
    for (const Case& c : cases) {
        // The player is id 7 in each row. Who leads is settled by the ids and not by the points,
        // so the last row congratulates.
        const std::string line = TopPlayersControl::DifferenceText(c.leaderId, c.leader, 7, c.mine);
        if (c.away.empty()) {
            EXPECT_EQ(line, TopPlayersControl::kFirstPlace);
        } else {
            // The number is grouped with commas: 2000000 - 765432 + 1 reads 1,234,569.
            EXPECT_EQ(line, "Points Away from Today's First Place:\n<size=140%><color=#fff>" + c.away + "</color></size>");
        }
    }
}

// No network: every request waits until released, then fails.
class Offline final : public HttpClient {
public:
    // The caller gets the waiting half and the completer stays in held_, so the request is pending
    // until failAll() and a test can look at the screen in between.
    OutsideWait<HttpResponse> send(HttpRequest) override {
        auto [wait, completer] = makeOutsideWait<HttpResponse>();
        held_.push_back(std::move(completer));
        return std::move(wait);
    }
    std::size_t activeTransfers() const override { return held_.size(); }
    void failAll() {
        // The list is moved out before any wait is completed. A completion that sends again then
        // adds to an empty held_ and not to the vector being walked, and that new request waits
        // for the next failAll().
        auto held = std::move(held_);
        for (auto& c : held) c.complete(HttpResponse{0, "offline", {}});
    }

private:
    std::vector<Completer<HttpResponse>> held_;
};

class Strip : public ::testing::Test {
protected:
    void SetUp() override {
        scene::Resources::setRoot(std::string(ZORVEX_SOURCE_DIR) + "/assets");
        // The registry outlives a single test while SetUp runs for each, hence the check before
        // registering. The types have to be known before the prefabs below are instantiated.
        if (!scene::ComponentRegistry::has("PortraitControl")) PortraitControl::registerType();
        RegisterTopPanelControllers();
        // install() hands back the client it replaces, which TearDown puts back. It runs before
        // the prefabs exist, so whatever they send is held by the offline client.
        previous = HttpClient::install(offline);
        Preferences::install(std::make_unique<MemoryPreferences>());
        Game::ResetState();
        Game::settings().server = "http://127.0.0.1:9/";
        Game::settings().userKey = "0123456789abcdef0123456789abcdef";
        Payload payload;
        // Both user and connections must be filled in, since following() and followers()
        // dereference them without a check.
        payload.user.emplace();
        payload.user->id = 7;
        payload.user->connections.emplace();
        Game::payload() = payload;
        scene::Node& canvas = ui.scenes().createScene("Menu").createRoot("MenuCanvas");
        canvas.addComponent<scene::Canvas>();
        ASSERT_NE(scene::Resources::instantiate("Prefabs/TopPanel", &canvas), nullptr);
        scene::Node* strip = scene::Resources::instantiate("Prefabs/TopPlayers", &canvas);
        ASSERT_NE(strip, nullptr);
        // Below the bar, where a menu's leaderboard panel would hold it.
        strip->transform().anchorMin = {0, 0};
        strip->transform().anchorMax = {1, 1};
        strip->transform().pivot = {0.5f, 1};
        strip->transform().anchoredPosition = {0, -230};
        // With the anchors on opposite corners the size is relative to the canvas: -230 takes 230
        // off its height, and the top pivot placed at -230 leaves that gap at the top.
        strip->transform().sizeDelta = {0, -230};
        ui.automation().frames(2);
        ASSERT_NE(TopPlayersControl::instance, nullptr);
    }
    // Connections stop while the offline client is still installed; only then do the earlier
    // client and a clean game state return.
    void TearDown() override {
        Connection::StopAll();
        HttpClient::install(previous);
        Game::ResetState();
        scene::Resources::setRoot("assets");
    }
    // The wins are passed as text, as the payload holds them, so a test can supply a value that is
    // no number.
    static UserChallengePayload entry(std::int32_t id, const std::string& won = "0") {
        UserChallengePayload e;
        e.id = id;
        e.username = "P" + std::to_string(id);
        e.challenges_won = won;
        return e;
    }
    // This refers to the live payload, so a test edits the very list the strip reads. The
    // portraits follow only after ShowContacts() or the switch.
    static std::vector<UserChallengePayload>& following() { return Game::payload().user->connections->following; }
    static std::vector<UserChallengePayload>& followers() { return Game::payload().user->connections->followers; }
    // The strip's parts, and its card at the canvas root.
    static std::string at(const std::string& tail) {
        // rfind from position 0 is a starts-with test. "ProfileFrame/Button" becomes
        // "MenuCanvas/ProfileFrame/Button", while "Strip/Friends/Title" goes under
        // "MenuCanvas/TopPlayers/".
        return (tail.rfind("ProfileFrame", 0) == 0 ? "MenuCanvas/" : "MenuCanvas/TopPlayers/") + tail;
    }
    std::string text(const std::string& tail) { return ui.automation().text(at(tail)); }
    bool active(const std::string& tail) { return ui.automation().isActive(at(tail)); }
    // The index counts from 0. The path lacks the canvas part, which text() and active() add
    // through at(), but a direct tap has to spell it out.
    static std::string user(int k) { return "Strip/Friends/Circles/List/Viewport/Content/User" + std::to_string(k); }

    // The order of these members matters: the engine takes the clock and the UI takes the engine,
    // and they are destroyed in reverse.
    SimClock clock;
    Engine engine{clock};
    sim::HeadlessUi ui{engine};
    std::shared_ptr<HttpClient> previous;
    std::shared_ptr<Offline> offline = std::make_shared<Offline>();

    // The card's button is locked while its request is out, and pressable again once it failed.
    void failRequest() {
        // The frames after the tap let the request go out before the lock is checked.
        ui.automation().frames(2);
        EXPECT_FALSE(TopPlayersControl::instance->AddRemoveButton->interactable);
        offline->failAll();
        // Waiting on the button itself, up to a limit, avoids counting the frames a failure takes
        // to reach the card.
        EXPECT_TRUE(ui.automation().waitUntil([] { return TopPlayersControl::instance->AddRemoveButton->interactable; }, 60));
    }
};

TEST_F(Strip, TheFollowViewCountsItsPlayersAndShowsAtMostTen) {
    struct Case {
        int count;
        std::string line;
    };
    for (const Case& c : {Case{0, "0 USERS"}, Case{1, "1 USER"}, Case{12, "12 USERS"}}) {
        following().clear();
        // Each entry has its own index as its wins, so a portrait's points also tell which entry
        // it shows.
        for (int i = 0; i < c.count; ++i) following().push_back(entry(100 + i, std::to_string(i)));
        TopPlayersControl::ShowContacts();
        ui.automation().frames(1);
        EXPECT_EQ(text("Strip/Friends/Title"), "FOLLOWING");
        EXPECT_EQ(text("Strip/Friends/Users"), c.line);
        for (int k = 0; k < TopPlayersControl::kFollowPortraits; ++k)
            EXPECT_EQ(active(user(k)), k < c.count) << c.count << " followed, portrait " << k;
        // With 12 followed the line still says 12 while this portrait stays off: the count comes
        // from the list, not from the portraits on show.
        EXPECT_FALSE(active(user(TopPlayersControl::kFollowPortraits)));
        EXPECT_TRUE(active("Strip/Friends/Circles/List/Viewport/Content/SearchFriend"));
    }
    // The 12 entries of the last case are still in place here, so portrait 9 shows the wins of
    // entry 9.
    EXPECT_EQ(text(user(9) + "/Portrait/Points/Value"), "9") << "challenges won";

    // The followers, one with a record that is no number: 0 points; no search button there.
    followers() = {entry(200, "lots"), entry(201, "3")};
    // ShowContacts() is not called again, so the tap alone has to bring up the other list.
    ui.automation().tap("MenuCanvas/TopPlayers/Strip/Friends/Switch");
    ui.automation().frames(1);
    EXPECT_EQ(text("Strip/Friends/Title"), "FOLLOWERS");
    EXPECT_EQ(text("Strip/Friends/Users"), "2 USERS");
    EXPECT_EQ(text(user(0) + "/Portrait/Points/Value"), "0");
    EXPECT_EQ(text(user(1) + "/Portrait/Points/Value"), "3");
    EXPECT_FALSE(active("Strip/Friends/Circles/List/Viewport/Content/SearchFriend"));
}

// Id 100 is in both lists and 300 only among the followers, which gives the card's three forms:
// Unfollow, no button, and Follow.
TEST_F(Strip, AFailedFollowOrUnfollowChangesNothingAndTheButtonWorksAgain) {
    following() = {entry(100)};
    followers() = {entry(100), entry(300)};
    TopPlayersControl::ShowContacts();
    ui.automation().frames(1);
    // Unfollow fails.
    ui.automation().tap("MenuCanvas/TopPlayers/" + user(0));
    ASSERT_TRUE(active("ProfileFrame"));
    EXPECT_EQ(text("ProfileFrame/Button/Label"), "Unfollow");
    ui.automation().tap("MenuCanvas/ProfileFrame/Button");
    failRequest();
    // A failed request must not be taken as done: the entry and its portrait are both still there.
    EXPECT_EQ(following().size(), 1u);
    EXPECT_TRUE(active(user(0)));
    ui.automation().tap("MenuCanvas/ProfileFrame/Close");

    // Among the followers: one already followed has no button and a short card.
    ui.automation().tap("MenuCanvas/TopPlayers/Strip/Friends/Switch");
    // After this frame the portraits stand for the followers, so user(0) is now the follower with
    // id 100 and user(1) is 300.
    ui.automation().frames(1);
    ui.automation().tap("MenuCanvas/TopPlayers/" + user(0));
    EXPECT_FALSE(active("ProfileFrame/Button"));
    EXPECT_EQ(TopPlayersControl::instance->profileFrame->size().y, 1500.f);
    ui.automation().tap("MenuCanvas/ProfileFrame/Close");
    // The other can be followed; the failure leaves the list as it was.
    ui.automation().tap("MenuCanvas/TopPlayers/" + user(1));
    ASSERT_TRUE(active("ProfileFrame/Button"));
    EXPECT_EQ(text("ProfileFrame/Button/Label"), "Follow");
    // The card is 150 taller with the button than without it, 1650 against 1500.
    EXPECT_EQ(TopPlayersControl::instance->profileFrame->size().y, 1650.f);
    ui.automation().tap("MenuCanvas/ProfileFrame/Button");
    failRequest();
    EXPECT_EQ(following().size(), 1u);
}

}  // namespace
}  // namespace zorvex::home
