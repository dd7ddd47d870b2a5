// The challenge row headless: five slots that pop in, the states of the player's challenges in
// priority order, what a tap on each kind of slot opens, and an accepted or declined answer.
#include "home/challenges/challenge_slots_control.h"
#include "home/challenges/challenge_control.h"
#include "home/challenges/challenge_suggestion_control.h"
#include "home/profile/home_hooks.h"
#include "home/search/search_user.h"

#include <gtest/gtest.h>

#include "app/dialogs/popup_window.h"
#include "game/board/board_player.h"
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

// The id SetUp gives the signed-in player. The side of a challenge that carries it changes what
// the row shows: a REQUESTED challenge from 7 reads "Requested", while one sent to 7 reads "NEW".
constexpr std::int32_t kMe = 7;

// Each score becomes one round entry under its player's id, with the number kept as text, so the
// count of entries per id tells how far that side has played. The wager is fixed at "2", which the
// expiry dialog later shows as "Your 2 Undos".
ChallengeActivePayload challenge(std::string id, std::string status, std::int32_t challenger, std::int32_t opponent,
                                 std::vector<int> challengerScores = {}, std::vector<int> opponentScores = {}) {
    ChallengeActivePayload c;
    c.id = std::move(id);
    c.status = std::move(status);
    c.challenger_id = challenger;
    c.opponent_id = opponent;
    c.undo_wager = "2";
    // Both users are optionals and have to be emplaced before their fields are written. Their "P"
    // names are what the dialogs print, such as P8 for opponent 8.
    c.challenger.emplace();
    c.challenger->id = challenger;
    c.challenger->username = "P" + std::to_string(challenger);
    c.opponent.emplace();
    c.opponent->id = opponent;
    c.opponent->username = "P" + std::to_string(opponent);
    // For example, scores {50} for challenger 10 and none for opponent 7 give a single round, and
    // that gap makes it player 7's turn.
    for (int s : challengerScores) c.rounds.push_back({"r", "", challenger, std::to_string(s)});
    for (int s : opponentScores) c.rounds.push_back({"r", "", opponent, std::to_string(s)});
    return c;
}

class ChallengeRow : public ::testing::Test {
protected:
    // The asset root, the controller types and the player's payload are in place before the prefab
    // is instantiated, because the row is built from them. An ASSERT that fails here also keeps
    // the test body from running, so the bodies can dereference the instance without checking it.
    void SetUp() override {
        scene::Resources::setRoot(std::string(ZORVEX_SOURCE_DIR) + "/assets");
        RegisterTopPanelControllers();
        // A fresh in-memory store for each test, so nothing saved by one test is read by the next.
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
    // These settings are static and outlive the fixture, so the connections are stopped and the
    // game state and asset root put back before the next test.
    void TearDown() override {
        Connection::StopAll();
        Game::ResetState();
        scene::Resources::setRoot("assets");
    }
    // Indexes the views on screen, not the challenge data in slots. at() throws for an index past
    // the end, and a negative one turns into a huge size and throws as well.
    ChallengeSlotControl& slot(int i) { return *ChallengeSlotsControl::instance->visibleSlots.at(static_cast<std::size_t>(i)); }
    std::string label(int i) { return slot(i).label->text(); }

    // The order of declaration matters: the engine takes the clock and the UI takes the engine, so
    // each is built after what it refers to and destroyed before it.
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
    // The pops are staggered. At 0.6 s the first slot is growing while the last is still at zero,
    // and one more second brings all five to full size.
    ui.automation().advance(0.6);
    EXPECT_GT(slot(0).node().transform().localScale.x, 0);
    EXPECT_FLOAT_EQ(slot(4).node().transform().localScale.x, 0);
    ui.automation().advance(1.0);
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(slot(i).node().transform().localScale.x, 1) << i;
}

// The list goes in as sent, won, turn and comes out as turn, sent, won. Player 10 has one round
// and player 7 none, so that one waits for 7. The "won" challenge stands at 270 to 30 after three
// rounds each and reads as won although its status is still ACTIVE.
TEST_F(ChallengeRow, ShowsThePlayersChallengesInPlayFirstAndKeepsTheRestEmpty) {
    ChallengeScreens::current().SetActiveChallenges({
        challenge("sent", "REQUESTED", kMe, 8),
        challenge("won", "ACTIVE", kMe, 9, {90, 90, 90}, {10, 10, 10}),
        challenge("turn", "ACTIVE", 10, kMe, {50}),
    });
    EXPECT_EQ(label(0), "Your Turn");
    EXPECT_EQ(slot(0).ID, "turn");
    EXPECT_EQ(label(1), "Requested");
    // A request that waits for the other player is drawn faded.
    EXPECT_FLOAT_EQ(slot(1).portraitImage->color.a, 0.7f);
    EXPECT_EQ(label(2), "WON");
    EXPECT_FALSE(slot(2).IsEmpty());
    EXPECT_TRUE(slot(3).IsEmpty());
    EXPECT_TRUE(slot(4).IsEmpty());
}

// ApplyAnswer looks the challenge up by id, and an unknown id leaves the row as it was. Accepting
// makes the status ACTIVE, and with no rounds played the label turns to the player's turn.
// Declining relabels the slot instead of emptying it.
TEST_F(ChallengeRow, AnAnswerChangesTheSlotOnlyForAChallengeOnScreen) {
    ChallengeSlotsControl::AddActiveSlot(challenge("new", "REQUESTED", 8, kMe));
    EXPECT_EQ(label(0), "NEW");
    auto& row = *ChallengeSlotsControl::instance;
    row.ApplyAnswer("missing", true);
    EXPECT_EQ(label(0), "NEW");
    row.ApplyAnswer("new", true);
    // slots holds the challenge data behind the views, so this checks the stored status apart from
    // the label drawn from it.
    EXPECT_EQ(row.slots[0].status, "ACTIVE");
    EXPECT_EQ(label(0), "Your Turn");
    ChallengeSlotsControl::AddActiveSlot(challenge("other", "REQUESTED", 9, kMe));
    row.ApplyAnswer("other", false);
    EXPECT_EQ(label(1), "Declined");
}

// The balance limits the wager twice, on choosing and on sending. From 1 with a balance of 3, five
// presses go 2, 3 and then stay at 3.
TEST_F(ChallengeRow, TheSetUpNeverSendsAWagerAboveTheBalance) {
    ASSERT_NE(ChallengeControl::instance, nullptr);
    ASSERT_TRUE(HomeHooks::challengeUser) << "the top panel's challenge button opens the set-up";
    Game::setUserUndos(3);
    auto& setup = *ChallengeControl::instance;
    // An opponent is filled in, so that the refusal further down comes from the wager and not from
    // a missing opponent.
    setup.opponentInfo = UserInfo{8, "P8", 10, 0, ""};
    setup.wagerAmount = 1;
    for (int i = 0; i < 5; ++i) setup.WagerUp();
    EXPECT_EQ(setup.wagerAmount, 3);
    // A balance that dropped under the wager after it was chosen (an undo spent elsewhere).
    Game::setUserUndos(2);
    // The wager is still 3 and the balance 2, so the request is refused before anything changes:
    // no undo is taken and no challenge joins the row.
    EXPECT_FALSE(setup.SendRequest());
    EXPECT_EQ(Game::userUndos(), 2);
    EXPECT_TRUE(ChallengeSlotsControl::instance->slots.empty());
}

// The undo count is what a suggestion shows as its points, and it travels on as the third field of
// UserInfo when the suggestion is tapped.
UserChallengePayload suggested(std::int32_t id, std::string name, std::int32_t undos) {
    UserChallengePayload u;
    u.id = id;
    u.username = std::move(name);
    u.undo_buttons = undos;
    return u;
}

// The views are clones of a hidden template that sits in the same parent. They are named from
// Suggestion01 in the order given, so suggestions[2] is the view Suggestion03.
TEST_F(ChallengeRow, SuggestionsAreRebuiltOnEveryHandOverAndATapOpensTheSetUp) {
    const std::string row = "MenuCanvas/ChallengeSlots/Suggestions";
    EXPECT_FALSE(ui.automation().isActive(row)) << "nobody suggested yet";
    ChallengeScreens::current().SetSuggestions({suggested(8, "Ann", 4), suggested(9, "Bob", 0), suggested(10, "Cy", 12)});
    ui.automation().frames(1);
    ASSERT_TRUE(ui.automation().isActive(row));
    auto& setup = *ChallengeControl::instance;
    ASSERT_EQ(setup.suggestions.size(), 3u);
    EXPECT_FALSE(setup.suggestionPrefab->activeSelf()) << "the template stays hidden";
    EXPECT_EQ(ui.automation().text(row + "/Row/Suggestion01/Name"), "Ann");
    EXPECT_EQ(ui.automation().text(row + "/Row/Suggestion01/Points/Value"), "4") << "the undos to wager";
    EXPECT_EQ(ui.automation().text(row + "/Row/Suggestion03/Name"), "Cy");
    EXPECT_EQ(setup.suggestions[2].suggestionControl->ID, 10);

    // The next arrival replaces the row: no view of the last one is left behind.
    ChallengeScreens::current().SetSuggestions({suggested(11, "Dee", 2)});
    ui.automation().frames(1);
    std::vector<ChallengeSuggestionControl*> views;
    // The true also collects inactive nodes, which is why the hidden template counts: template
    // plus Dee makes 2. Had Ann, Bob and Cy stayed, it would be 5.
    setup.suggestionPrefab->parent()->getComponentsInChildren(views, true);
    EXPECT_EQ(views.size(), 2u) << "the template and Dee";
    ASSERT_EQ(setup.suggestions.size(), 1u);
    EXPECT_EQ(ui.automation().text(row + "/Row/Suggestion01/Name"), "Dee");

    Game::setUserUndos(5);
    ASSERT_TRUE(ui.automation().tap(row + "/Row/Suggestion01")) << ui.automation().lastError();
    ASSERT_TRUE(ui.automation().waitUntil([] { return PopupWindow::IsVisible(); }, 2));
    // The whole record is compared, so a tap has to carry over the id, the name and the undo count
    // together.
    EXPECT_EQ(setup.opponentInfo, (UserInfo{11, "Dee", 2, 0, ""}));
    PopupWindow::CloseAll();

    ChallengeScreens::current().SetSuggestions({});
    ui.automation().frames(1);
    EXPECT_FALSE(ui.automation().isActive(row)) << "no caption over an empty row";
}

// SetParent looks for a child named kSuggestionsSpot in the new page. "Home" has one and takes the
// suggestions there, while "Profile" has none, so they return to the row's own node.
TEST_F(ChallengeRow, SuggestionsTakeThePlaceAScreenGivesThemAndComeBackWithTheRow) {
    ChallengeScreens::current().SetSuggestions({suggested(8, "Ann", 4)});
    scene::Node& canvas = ui.automation().find("MenuCanvas");
    scene::Node* roomy = canvas.addChild("Home");
    scene::Node* spot = roomy->addChild(ChallengeControl::kSuggestionsSpot);
    scene::Node* tight = canvas.addChild("Profile");
    // Three steps up from the template: first Row, then Suggestions, then the node that holds
    // Suggestions, which is the one that changes.
    auto suggestionsParent = [] { return ChallengeControl::instance->suggestionPrefab->parent()->parent()->parent(); };

    ChallengeScreens::current().SetParent(roomy);
    ui.automation().frames(1);
    EXPECT_EQ(suggestionsParent(), spot) << "under the row, where the page has room";
    ASSERT_TRUE(ui.automation().tap("MenuCanvas/Home/SuggestionsOffset/Suggestions/Row/Suggestion01")) << ui.automation().lastError();
    EXPECT_EQ(ChallengeControl::instance->opponentInfo.ID, 8);
    PopupWindow::CloseAll();

    ChallengeScreens::current().SetParent(tight);
    ui.automation().frames(1);
    EXPECT_EQ(suggestionsParent(), &ChallengeSlotsControl::instance->node()) << "over the row again";
    EXPECT_TRUE(ui.automation().isActive("MenuCanvas/Profile/ChallengeSlots/Suggestions/Row/Suggestion01"));
}

TEST_F(ChallengeRow, AnEmptySlotOpensTheSearchInChallengeMode) {
    ui.automation().advance(2);  // the slots have popped in
    ASSERT_TRUE(ChallengeSlotsControl::openSearch) << "the set-up beside the row provides the search";
    ASSERT_TRUE(ui.automation().tap("MenuCanvas/ChallengeSlots/Slot2")) << ui.automation().lastError();
    ui.automation().frames(2);
    ASSERT_TRUE(SearchUser::IsVisible());
    EXPECT_TRUE(SearchUser::instance->challengeButton->activeSelf());
    // The card's challenge button hands the picked player to the set-up.
    Game::setUserUndos(3);
    // The picked player is put in directly, so no search has to be answered first. Selecting then
    // closes the search and hands id 12 to the set-up.
    SearchUser::instance->selectedUserData = suggested(12, "Eve", 6);
    SearchUser::instance->onSelectButton();
    ui.automation().frames(2);
    EXPECT_FALSE(SearchUser::IsVisible());
    EXPECT_EQ(ChallengeControl::instance->opponentInfo.ID, 12);
    EXPECT_TRUE(ui.automation().waitUntil([] { return PopupWindow::IsVisible(); }, 2));
    PopupWindow::CloseAll();
}

// The reason decides here, not the status alone: DECLINED with the reason EXPIRED gets its own
// label and a dialog. Player 7 is the challenger, hence "Your challenge to P8".
TEST_F(ChallengeRow, AnExpiredChallengeSaysWhyWhenTapped) {
    ChallengeActivePayload c = challenge("old", "DECLINED", kMe, 8);
    c.reason = "EXPIRED";
    ChallengeSlotsControl::AddActiveSlot(c);
    EXPECT_EQ(label(0), "Expired");
    // The pop-in is over after about 1.6 s, so Slot0 has its full size when it is tapped.
    ui.automation().advance(2);
    ASSERT_TRUE(ui.automation().tap("MenuCanvas/ChallengeSlots/Slot0")) << ui.automation().lastError();
    ASSERT_TRUE(ui.automation().waitUntil([] { return board::TopDialog().has_value(); }, 2));
    EXPECT_EQ(board::TopDialog()->title, "Challenge");
    EXPECT_NE(board::TopDialog()->message.find("Your challenge to P8 expired before it was accepted."), std::string::npos)
        << board::TopDialog()->message;
    EXPECT_NE(board::TopDialog()->message.find("Your 2 Undos came back to you."), std::string::npos);
    PopupWindow::CloseAll();
    // A declined one keeps its refusal clip and opens nothing.
    ChallengeSlotsControl::AddActiveSlot(challenge("no", "DECLINED", kMe, 9));
    ui.automation().frames(2);
    ASSERT_TRUE(ui.automation().tap("MenuCanvas/ChallengeSlots/Slot1")) << ui.automation().lastError();
    ui.automation().frames(5);
    EXPECT_FALSE(PopupWindow::IsVisible());
}

// The totals are compared, not the rounds: 40 + 40 + 40 and 60 + 30 + 30 both make 120. Counted by
// rounds, the challenger would have won two of the three.
TEST_F(ChallengeRow, ASettledTieReadsFinishedAndSaysBothWagersCameBack) {
    ChallengeSlotsControl::AddActiveSlot(challenge("tie", "FINISHED", 8, kMe, {40, 40, 40}, {60, 30, 30}));
    EXPECT_EQ(label(0), "TIE");
    EXPECT_EQ(slot(0).labelImage->color, SlotColours{}.tieColor);
    ui.automation().advance(2);
    ASSERT_TRUE(ui.automation().tap("MenuCanvas/ChallengeSlots/Slot0")) << ui.automation().lastError();
    ASSERT_TRUE(ui.automation().waitUntil([] { return board::TopDialog().has_value(); }, 2));
    EXPECT_EQ(board::TopDialog()->title, "Challenge");
    EXPECT_NE(board::TopDialog()->message.find("ended in a tie, 120 to 120"), std::string::npos) << board::TopDialog()->message;
    EXPECT_NE(board::TopDialog()->message.find("Both wagers came back"), std::string::npos);
    // A popup is up at this point, so its type is checked rather than whether one is visible.
    EXPECT_FALSE(PopupWindow::LastTypeIs(PopupType::ChallengePlay)) << "no round to play";
    PopupWindow::CloseAll();
}

}  // namespace
}  // namespace zorvex::home
