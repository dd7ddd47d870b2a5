// The challenge row headless: five slots that pop in, the states of the player's challenges in
// priority order, what a tap on each kind of slot opens, and an accepted or declined answer.
#include "home/challenges/challenge_slots_control.h"
#include "home/challenges/challenge_control.h"
#include "home/profile/home_hooks.h"

#include <gtest/gtest.h>

#include "game/session/game.h"
#include "home/neighbours.h"
#include "home/top_panel/register_top_panel.h"
#include "net/connection/connection.h"
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/memory_preferences.h"
#include "platform/scene/layout_file.h"
#include "platform/sim/headless_ui.h"

namespace zorvex::home {
namespace {

constexpr std::int32_t kMe = 7;

ChallengeActivePayload challenge(std::string id, std::string status, std::int32_t challenger, std::int32_t opponent,
                                 std::vector<int> challengerScores = {}, std::vector<int> opponentScores = {}) {
    ChallengeActivePayload c;
    c.id = std::move(id);
    c.status = std::move(status);
    c.challenger_id = challenger;
    c.opponent_id = opponent;
    c.undo_wager = "2";
    c.challenger.emplace();
    c.challenger->id = challenger;
    c.challenger->username = "P" + std::to_string(challenger);
    c.opponent.emplace();
    c.opponent->id = opponent;
    c.opponent->username = "P" + std::to_string(opponent);
    for (int s : challengerScores) c.rounds.push_back({"r", "", challenger, std::to_string(s)});
    for (int s : opponentScores) c.rounds.push_back({"r", "", opponent, std::to_string(s)});
    return c;
}

class ChallengeRow : public ::testing::Test {
protected:
    void SetUp() override {
        scene::Resources::setRoot(std::string(ZORVEX_SOURCE_DIR) + "/assets");
        RegisterTopPanelControllers();
        Preferences::install(std::make_unique<MemoryPreferences>());
        Game::ResetState();
        Payload payload;
        payload.user.emplace();
        payload.user->id = kMe;
        Game::payload() = payload;
        scene::Node& canvas = ui.scenes().createScene("Menu").createRoot("MenuCanvas");
        canvas.addComponent<scene::Canvas>();
        ASSERT_NE(scene::Resources::instantiate(ChallengeSlotsControl::kPrefab, &canvas), nullptr);
        ui.automation().frames(1);
        ASSERT_NE(ChallengeSlotsControl::instance, nullptr);
    }
    void TearDown() override {
        Connection::StopAll();
        Game::ResetState();
        scene::Resources::setRoot("assets");
    }
    ChallengeSlotControl& slot(int i) { return *ChallengeSlotsControl::instance->visibleSlots.at(static_cast<std::size_t>(i)); }
    std::string label(int i) { return slot(i).label->text(); }

    SimClock clock;
    Engine engine{clock};
    sim::HeadlessUi ui{engine};
};

TEST_F(ChallengeRow, PopsInFiveEmptySlotsThatReachFullSize) {
    ASSERT_EQ(ChallengeSlotsControl::instance->visibleSlots.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(slot(i).IsEmpty());
        EXPECT_EQ(slot(i).node().name(), "Slot" + std::to_string(i));
        EXPECT_FLOAT_EQ(slot(i).node().transform().localScale.x, 0);
    }
    ui.automation().advance(0.6);
    EXPECT_GT(slot(0).node().transform().localScale.x, 0);
    EXPECT_FLOAT_EQ(slot(4).node().transform().localScale.x, 0);
    ui.automation().advance(1.0);
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(slot(i).node().transform().localScale.x, 1) << i;
}

TEST_F(ChallengeRow, ShowsThePlayersChallengesInPlayFirstAndKeepsTheRestEmpty) {
    ChallengeScreens::current().SetActiveChallenges({
        challenge("sent", "REQUESTED", kMe, 8),
        challenge("won", "ACTIVE", kMe, 9, {90, 90, 90}, {10, 10, 10}),
        challenge("turn", "ACTIVE", 10, kMe, {50}),
    });
    EXPECT_EQ(label(0), "Your Turn");
    EXPECT_EQ(slot(0).ID, "turn");
    EXPECT_EQ(label(1), "Requested");
    EXPECT_FLOAT_EQ(slot(1).portraitImage->color.a, 0.7f);
    EXPECT_EQ(label(2), "WON");
    EXPECT_FALSE(slot(2).IsEmpty());
    EXPECT_TRUE(slot(3).IsEmpty());
    EXPECT_TRUE(slot(4).IsEmpty());
}

TEST_F(ChallengeRow, AnAnswerChangesTheSlotOnlyForAChallengeOnScreen) {
    ChallengeSlotsControl::AddActiveSlot(challenge("new", "REQUESTED", 8, kMe));
    EXPECT_EQ(label(0), "NEW");
    auto& row = *ChallengeSlotsControl::instance;
    row.ApplyAnswer("missing", true);
    EXPECT_EQ(label(0), "NEW");
    row.ApplyAnswer("new", true);
    EXPECT_EQ(row.slots[0].status, "ACTIVE");
    EXPECT_EQ(label(0), "Your Turn");
    ChallengeSlotsControl::AddActiveSlot(challenge("other", "REQUESTED", 9, kMe));
    row.ApplyAnswer("other", false);
    EXPECT_EQ(label(1), "Declined");
}

TEST_F(ChallengeRow, TheSetUpNeverSendsAWagerAboveTheBalance) {
    ASSERT_NE(ChallengeControl::instance, nullptr);
    ASSERT_TRUE(HomeHooks::challengeUser) << "the top panel's challenge button opens the set-up";
    Game::setUserUndos(3);
    auto& setup = *ChallengeControl::instance;
    setup.opponentInfo = UserInfo{8, "P8", 10, 0, ""};
    setup.wagerAmount = 1;
    for (int i = 0; i < 5; ++i) setup.WagerUp();
    EXPECT_EQ(setup.wagerAmount, 3);
    // A balance that dropped under the wager after it was chosen (an undo spent elsewhere).
    Game::setUserUndos(2);
    EXPECT_FALSE(setup.SendRequest());
    EXPECT_EQ(Game::userUndos(), 2);
    EXPECT_TRUE(ChallengeSlotsControl::instance->slots.empty());
}

}  // namespace
}  // namespace zorvex::home
