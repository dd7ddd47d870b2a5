// Challenges from the menu's row against the reference server the game runs itself, driven
// through the automation API as a player taps: a suggested opponent challenged from the set-up,
// the wager held, and a request nobody accepted in time giving the wager back with both players
// told why; an opponent answering a request that expired while it was on screen; a request the
// server refuses; an opponent found by the search an empty slot opens.
#include <gtest/gtest.h>

#include "app/dialogs/popup_window.h"
#include "e2e_fixture.h"
#include "game/session/game.h"
#include "home/challenges/challenge_control.h"
#include "home/challenges/challenge_slots_control.h"
#include "home/neighbours.h"
#include "home/search/search_user.h"
#include "net/connection/connection.h"
#include "platform/scene/layout_file.h"
#include "server/accounts/code_sender.h"
#include "server/main/game_server.h"
#include "server/storage/storage.h"

namespace zorvex::e2e {
namespace {

using board::TopDialog;
using home::ChallengeSlotsControl;

constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;
constexpr const char* ROW = "MenuCanvas/ChallengeSlots";

class ChallengeE2E : public ::testing::Test {
protected:
    void SetUp() override {
        // The game without its start-up scene: the test plays the menu's part itself.
        app = StartGameWithoutScene(data);
        ASSERT_TRUE(app);
    }
    void TearDown() override { app.reset(); }
    scene::Automation& ui() { return app->automation(); }

    template <class Start>
    ConnectionResponse call(Start start) {
        auto got = std::make_shared<std::optional<ConnectionResponse>>();
        start([got](ConnectionResponse r) { *got = std::move(r); });
        EXPECT_TRUE(ui().waitUntil([&] { return got->has_value(); }, 30));
        return got->value_or(ConnectionResponse{});
    }
    struct Player {
        std::int32_t id = 0;
        std::string key;
    };
    // A confirmed phone account with a chosen name (and the starting undos); it is signed in.
    Player signUp(const std::string& phone, const std::string& name) {
        call([&](auto cb) { Connection::NewSignup(phone, cb); });
        call([&](auto cb) { Connection::ValidatePhone(phone, cb); });
        const auto code = app->localServer()->outbox()->latestFor(phone);
        EXPECT_TRUE(code.has_value());
        call([&](auto cb) { Connection::ConfirmCode(phone, code.value_or(""), cb); });
        EXPECT_TRUE(call([&](auto cb) { Connection::UpdateUsername(name, cb); }).hasData());
        return {arrive(), Game::settings().userKey};
    }
    void signIn(const Player& p) {
        Game::settings().userKey = p.key;
        arrive();
    }
    // An arrival in the menu: the signed-in player's record, then a fresh challenge row handed
    // its challenges and suggestions as the menu does.
    std::int32_t arrive() {
        ConnectionResponse info = call([](auto cb) { Connection::GetUserInfo(cb); });
        const auto* user = info.dataAs<FullUserPayload>();
        EXPECT_NE(user, nullptr) << info.message.value_or("");
        Connection::fetchResponse(info);
        if (scene::Node* old = ui().findOptional("MenuCanvas")) old->destroy();
        ui().frames(1);
        scene::Node& canvas = app->scenes().createScene("Menu").createRoot("MenuCanvas");
        canvas.addComponent<scene::Canvas>();
        EXPECT_NE(scene::Resources::instantiate(ChallengeSlotsControl::kPrefab, &canvas), nullptr);
        ui().frames(1);
        const auto& record = Game::payload().user;
        if (record && record->challenges) {
            home::ChallengeScreens::current().SetActiveChallenges(record->challenges->active);
            home::ChallengeScreens::current().SetSuggestions(record->challenges->suggestions);
        }
        ui().advance(2);  // the slots pop in
        return user ? user->id : 0;
    }
    std::int64_t serverUndos(std::int32_t id) {
        std::int64_t n = -1;
        app->localServer()->storage().read(
            [&](server::StoreTx& tx) { n = tx.scalar("SELECT undos FROM users WHERE id = ?", {std::int64_t{id}}); });
        return n;
    }
    // Seven days and more pass for the server's open requests, and its periodic work runs.
    void requestsGrowOld() {
        app->localServer()->storage().write([](server::StoreTx& tx) {
            tx.exec("UPDATE challenges SET created_ms = created_ms - ? WHERE status = 'REQUESTED'", {8 * kDayMs});
        });
        app->localServer()->tick();
    }
    std::string slotLabel(int i) { return ui().text(std::string(ROW) + "/Slot" + std::to_string(i) + "/Pivot/Label"); }
    bool tapDialogButton(const std::string& label) {
        auto d = TopDialog();
        if (!d) return false;
        for (auto& b : d->buttons)
            if (b.label == label && b.node) {
                const bool ok = ui().tap(b.node->path());
                ui().frames(2);
                return ok;
            }
        return false;
    }
    std::string dialogMessage(double seconds = 30) {
        if (!ui().waitUntil([] { return TopDialog().has_value(); }, seconds)) return "(no dialog)";
        return TopDialog()->message;
    }

    DataFolder data;
    std::unique_ptr<launcher::Launcher> app;
};

TEST_F(ChallengeE2E, ASuggestedOpponentIsChallengedAndAnUnansweredRequestGivesTheWagerBack) {
    const Player ann = signUp("6672400010", "Ann");
    const Player ben = signUp("6672400020", "Ben");
    ASSERT_EQ(Game::userUndos(), 3) << "the starting undos";

    // The server suggests Ann; her view opens the set-up, whose wager goes up once to 2.
    const std::string suggestion = std::string(ROW) + "/Suggestions/Row/Suggestion01";
    ASSERT_TRUE(ui().isActive(suggestion));
    EXPECT_EQ(ui().text(suggestion + "/Name"), "Ann");
    EXPECT_EQ(ui().text(suggestion + "/Points/Value"), "3");
    ASSERT_TRUE(ui().tap(suggestion)) << ui().lastError();
    ASSERT_TRUE(ui().waitUntil([] { return TopDialog().has_value(); }, 10));
    EXPECT_TRUE(PopupWindow::LastTypeIs(PopupType::ChallengeSetup));
    home::ChallengeControl::instance->WagerUp();
    ASSERT_TRUE(tapDialogButton(TopDialog()->buttons.back().label));
    ASSERT_TRUE(ui().waitUntil([] { return ChallengeSlotsControl::instance && !ChallengeSlotsControl::instance->slots.empty(); },
                               30));
    ui().frames(2);
    EXPECT_EQ(slotLabel(0), "Requested");
    EXPECT_EQ(Game::userUndos(), 1);
    EXPECT_EQ(serverUndos(ben.id), 1) << "the wager is held on the server";
    EXPECT_FALSE(ui().isActive(std::string(ROW) + "/Suggestions")) << "Ann is challenged, nobody else to suggest";

    // A week on, nobody accepted: the next arrival shows it expired, the wager is back, and a
    // tap says what happened.
    requestsGrowOld();
    arrive();
    EXPECT_EQ(slotLabel(0), "Expired");
    EXPECT_EQ(Game::userUndos(), 3);
    EXPECT_EQ(serverUndos(ben.id), 3);
    ASSERT_TRUE(ui().tap(std::string(ROW) + "/Slot0")) << ui().lastError();
    const std::string mine = dialogMessage();
    EXPECT_NE(mine.find("Your challenge to Ann expired before it was accepted."), std::string::npos) << mine;
    EXPECT_NE(mine.find("Your 2 Undos came back to you."), std::string::npos) << mine;
    PopupWindow::CloseAll();

    // Ann sees the same challenge expired, and nothing was taken from her.
    signIn(ann);
    EXPECT_EQ(slotLabel(0), "Expired");
    EXPECT_EQ(Game::userUndos(), 3);
    ASSERT_TRUE(ui().tap(std::string(ROW) + "/Slot0")) << ui().lastError();
    const std::string theirs = dialogMessage();
    EXPECT_NE(theirs.find("The challenge from Ben expired before it was accepted."), std::string::npos) << theirs;
}

TEST_F(ChallengeE2E, AnExpiredRequestShownBeforeItsRefundIsShownWithTheRefundedBalance) {
    const Player ann = signUp("6672400030", "Ann");
    const Player ben = signUp("6672400040", "Ben");
    ASSERT_EQ(call([&](auto cb) { Connection::RequestChallenge(ann.id, 2, cb); }).hasData(), true);
    // The week passes but the server's periodic work has not run yet: the record the menu
    // arrives with already reads the request expired, its balance still lacks the wager.
    app->localServer()->storage().write([](server::StoreTx& tx) {
        tx.exec("UPDATE challenges SET created_ms = created_ms - ? WHERE status = 'REQUESTED'", {8 * kDayMs});
    });
    arrive();
    EXPECT_EQ(slotLabel(0), "Expired");
    ASSERT_TRUE(ui().waitUntil([] { return Game::userUndos() == 3; }, 30)) << "shown: " << Game::userUndos();
    EXPECT_EQ(serverUndos(ben.id), 3);
    ASSERT_TRUE(ui().tap(std::string(ROW) + "/Slot0")) << ui().lastError();
    EXPECT_NE(dialogMessage().find("Your 2 Undos came back to you."), std::string::npos);
    PopupWindow::CloseAll();
}

TEST_F(ChallengeE2E, AnOpponentAcceptingARequestThatExpiredOnScreenIsToldWhy) {
    const Player ann = signUp("6672400030", "Ann");
    const Player ben = signUp("6672400040", "Ben");
    ASSERT_TRUE(call([&](auto cb) { Connection::RequestChallenge(ann.id, 2, cb); }).hasData());
    signIn(ann);
    ASSERT_EQ(slotLabel(0), "NEW");

    // The request expires while Ann's row still shows it; her acceptance is refused, and the
    // slot and the dialog say why.
    requestsGrowOld();
    ASSERT_TRUE(ui().tap(std::string(ROW) + "/Slot0")) << ui().lastError();
    ASSERT_TRUE(ui().waitUntil([] { return TopDialog().has_value(); }, 30));
    EXPECT_TRUE(PopupWindow::LastTypeIs(PopupType::ChallengeAlert));
    ASSERT_TRUE(tapDialogButton("Accept"));
    ASSERT_TRUE(ui().waitUntil([] { return TopDialog() && TopDialog()->title == "Challenge"; }, 30));
    EXPECT_NE(TopDialog()->message.find("The challenge from Ben expired before it was accepted."), std::string::npos)
        << TopDialog()->message;
    EXPECT_EQ(slotLabel(0), "Expired");
    EXPECT_EQ(serverUndos(ann.id), 3) << "nothing taken from the opponent";
    EXPECT_EQ(serverUndos(ben.id), 3) << "the challenger's wager is back";
}

TEST_F(ChallengeE2E, ARequestTheServerRefusesIsExplainedAndChangesNothing) {
    signUp("6672400050", "Ann");
    const Player ben = signUp("6672400060", "Ben");
    // Ben's undos went elsewhere since the menu showed 3 (another device, say): the server
    // refuses the wager the set-up still allows.
    app->localServer()->storage().write(
        [&](server::StoreTx& tx) { tx.exec("UPDATE users SET undos = 1 WHERE id = ?", {std::int64_t{ben.id}}); });
    ASSERT_TRUE(ui().tap(std::string(ROW) + "/Suggestions/Row/Suggestion01")) << ui().lastError();
    ASSERT_TRUE(ui().waitUntil([] { return TopDialog().has_value(); }, 10));
    home::ChallengeControl::instance->WagerUp();
    ASSERT_TRUE(tapDialogButton(TopDialog()->buttons.back().label));
    ASSERT_TRUE(ui().waitUntil([] { return TopDialog() && TopDialog()->title == "Challenge"; }, 30));
    EXPECT_EQ(TopDialog()->message, "User not available. Please try another challenge.");
    EXPECT_TRUE(ChallengeSlotsControl::instance->slots.empty());
    EXPECT_EQ(Game::userUndos(), 3) << "nothing was taken";
    EXPECT_TRUE(ui().isActive(std::string(ROW) + "/Suggestions/Row/Suggestion01")) << "Ann is still suggested";
    EXPECT_EQ(serverUndos(ben.id), 1);
}

TEST_F(ChallengeE2E, AnEmptySlotFindsAPlayerWhoseCardOpensTheSetUp) {
    const Player ann = signUp("6672400070", "Annika");
    signUp("6672400080", "Ben");
    ASSERT_TRUE(ui().tap(std::string(ROW) + "/Slot0")) << ui().lastError();
    ui().frames(2);
    ASSERT_TRUE(home::SearchUser::IsVisible());
    ui().type("SearchUserCanvas/Window/InputField", "Anni");
    ui().tap("SearchUserCanvas/Window/SearchButton");
    ASSERT_TRUE(ui().waitUntil([] { return home::SearchUser::instance && !home::SearchUser::instance->list.empty(); }, 30));
    ASSERT_TRUE(ui().tap("SearchUserCanvas/Window/List/Viewport/Content/User0")) << ui().lastError();
    ui().frames(2);
    ASSERT_TRUE(ui().isActive("SearchUserCanvas/Profile/Challenge")) << "challenge mode";
    ASSERT_TRUE(ui().tap("SearchUserCanvas/Profile/Challenge")) << ui().lastError();
    ASSERT_TRUE(ui().waitUntil([] { return TopDialog().has_value(); }, 10));
    EXPECT_TRUE(PopupWindow::LastTypeIs(PopupType::ChallengeSetup));
    EXPECT_FALSE(home::SearchUser::IsVisible());
    EXPECT_EQ(home::ChallengeControl::instance->opponentInfo.ID, ann.id);
    EXPECT_EQ(home::ChallengeControl::instance->opponentInfo.name, "Annika");
}

}  // namespace
}  // namespace zorvex::e2e
