// How the demo round settles each kind of answer, against a scripted server: the undo offer
// and the undo, a loss the balance cannot cover, the final loss, the win, and a broken answer
// that the player retries with the same tile.
#include <gtest/gtest.h>

#include <mutex>

#include "../net/fake_server.h"
#include "app/demo/demo_round_control.h"
#include "app/settings/app_settings.h"
#include "e2e_fixture.h"
#include "game/session/game.h"
#include "platform/sqlite/sqlite_preferences.h"

namespace zorvex::e2e {
namespace {

using testing::FakeReply;
using testing::FakeServer;
using testing::ReceivedRequest;
using Phase = DemoRoundControl::Phase;

constexpr const char* ROOT = "DemoRoundCanvas/";

class DemoRoundOutcomes : public ::testing::Test {
protected:
    void SetUp() override {
        // A stored key: the screen signs in with the user record.
        auto prefs = SqlitePreferences::open(data.path() / SqlitePreferences::kFileName);
        ASSERT_TRUE(prefs);
        prefs->setString("user_key", std::string(32, 'b'));
        prefs->save();
        server.handle("/actions/user.php", [this](const ReceivedRequest& r) {
            if (r.field("action") != "userinfo") return FakeReply::json(R"({"status":"error","message":"not scripted"})");
            return FakeReply::json(R"({"id":7,"username":"ann","undo_buttons":)" + std::to_string(undos) +
                                   R"(,"stats":{"today":{"score":5,"rank":2}}})");
        });
        server.handle("/actions/game.php", [this](const ReceivedRequest& r) {
            const std::string action = r.field("action").value_or("");
            if (action == "newgame") return FakeReply::json(R"({"data":{"gameId":41,"value":500}})");
            if (action == "undo") return FakeReply::json(R"({"data":{"undos":)" + std::to_string(undos - 1) + "}}");
            std::lock_guard lock(mutex);
            if (numbers.empty()) return FakeReply::json(R"({"data":{"value":999}})");
            FakeReply next = numbers.front();
            numbers.erase(numbers.begin());
            return next;
        });
    }
    void TearDown() override { AppSettings::SetOverrides({}); }

    // Signs in, spins the first number (500), puts it in slot 17 and spins for the next.
    void placeFirstAndSpin(std::vector<FakeReply> answers) {
        {
            std::lock_guard lock(mutex);
            numbers = std::move(answers);
        }
        app = StartGame(data, {"--server", server.baseUrl()});
        ASSERT_TRUE(app);
        ASSERT_TRUE(ui().waitUntil([] { return DemoRoundControl::instance && DemoRoundControl::instance->phase() == Phase::Ready; }, 30));
        EXPECT_EQ(ui().text(std::string(ROOT) + "Header/Name"), "ann");
        ASSERT_TRUE(ui().tap(std::string(ROOT) + "Play/Spin"));
        ASSERT_TRUE(ui().waitUntil([] { return DemoRoundControl::instance->phase() == Phase::Place; }, 30));
        ASSERT_TRUE(ui().tap(std::string(ROOT) + "Board/Slots/17"));
        spin();
    }
    void spin() {
        ASSERT_TRUE(ui().tap(std::string(ROOT) + "Play/Spin")) << ui().lastError();
        ASSERT_TRUE(ui().waitUntil([] { return DemoRoundControl::instance->phase() != Phase::Waiting; }, 30));
    }
    // Waits for the dialog with this title, then presses the button labelled `button`.
    VisibleDialog answerDialog(const std::string& title, const std::string& button) {
        EXPECT_TRUE(ui().waitUntil([&] { return TopDialog() && TopDialog()->title == title; }, 15))
            << "no \"" << title << "\" dialog" << (TopDialog() ? ", the top one is \"" + TopDialog()->title + "\"" : "");
        ui().advance(0.6);
        std::optional<VisibleDialog> d = TopDialog();
        if (!d) return {};
        for (const auto& b : d->buttons) {
            if (b.label == button) {
                EXPECT_TRUE(ui().tapAt(b.node->worldRect().center()));
            }
        }
        ui().advance(0.3);
        return *d;
    }
    std::vector<ReceivedRequest> spins() const {
        std::vector<ReceivedRequest> out;
        for (const auto& r : server.requests())
            if (r.field("action") == "getnumber") out.push_back(r);
        return out;
    }
    scene::Automation& ui() { return app->automation(); }
    Phase phase() const { return DemoRoundControl::instance->phase(); }

    DataFolder data;
    FakeServer server;
    std::mutex mutex;
    std::vector<FakeReply> numbers;
    int undos = 3;
    std::unique_ptr<launcher::Launcher> app;
};

const char* kLossWithUndo =
    R"({"data":{"value":500,"status":"L","undos":1,"today":{"score":6,"rank":2},"today_top":{"user_id":7,"score":6},"ranking":[]}})";

TEST_F(DemoRoundOutcomes, AnUndoDiscardsTheNumberAndTheNextSpinSendsNoTile) {
    placeFirstAndSpin({FakeReply::json(kLossWithUndo), FakeReply::json(R"({"data":{"value":600}})")});
    const VisibleDialog offer = answerDialog("No moves", "Undo");
    EXPECT_NE(offer.message.find("Use 1 undo"), std::string::npos) << offer.message;
    ASSERT_TRUE(ui().waitUntil([&] { return phase() == Phase::Respin; }, 15));
    EXPECT_EQ(Game::userUndos(), 2);
    EXPECT_EQ(ui().text(std::string(ROOT) + "Header/Undos/Count"), "2 undos");
    EXPECT_EQ(ui().text(std::string(ROOT) + "Play/Tile/Value"), "?");

    spin();
    EXPECT_EQ(phase(), Phase::Place);
    EXPECT_EQ(DemoRoundControl::instance->currentNumber(), 600);
    const auto sent = spins();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].field("tile"), "17");
    EXPECT_EQ(sent[0].field("game_id"), "41");
    EXPECT_FALSE(sent[1].field("tile")) << "the discarded number had no slot";
}

TEST_F(DemoRoundOutcomes, ALossTheBalanceCannotCoverEndsTheRound) {
    undos = 0;
    placeFirstAndSpin({FakeReply::json(kLossWithUndo)});
    const VisibleDialog over = answerDialog("Round over", "");
    EXPECT_NE(over.message.find("would cost 1 undo"), std::string::npos) << over.message;
    EXPECT_NE(over.message.find("Score: 1"), std::string::npos) << over.message;
    EXPECT_EQ(phase(), Phase::Over);
}

TEST_F(DemoRoundOutcomes, TheFinalLossShowsTheDayAndPlayAgainStartsFresh) {
    placeFirstAndSpin({FakeReply::json(R"({"data":{"value":500,"status":"L","today":{"score":9,"rank":3},"today_top":{"user_id":7,"score":9},"ranking":[]}})")});
    const VisibleDialog over = answerDialog("Round over", "Play again");
    EXPECT_NE(over.message.find("Today: 9 points, rank #3"), std::string::npos) << over.message;
    EXPECT_NE(ui().text(std::string(ROOT) + "Header/Today").find("Rank #"), std::string::npos);
    ASSERT_TRUE(ui().waitUntil([&] { return phase() == Phase::Ready; }, 15));
    EXPECT_EQ(DemoRoundControl::Score(), 0);
    EXPECT_EQ(ui().text(std::string(ROOT) + "Play/Tile/Value"), "?");
}

TEST_F(DemoRoundOutcomes, AWinShowsTheWinDialog) {
    placeFirstAndSpin({FakeReply::json(R"({"data":{"status":"W","value":0}})")});
    const VisibleDialog win = answerDialog("You won!", "");
    EXPECT_NE(win.message.find("all 33 slots"), std::string::npos) << win.message;
    EXPECT_EQ(phase(), Phase::Over);
}

TEST_F(DemoRoundOutcomes, ABrokenAnswerIsRetriedWithTheSameTile) {
    placeFirstAndSpin({FakeReply::text("<html>oops</html>", 500), FakeReply::json(R"({"data":{"value":700}})")});
    answerDialog("Sorry", "Okay");
    ASSERT_TRUE(ui().waitUntil([&] { return phase() == Phase::Placed; }, 15));
    EXPECT_EQ(DemoRoundControl::instance->board()[16], 500) << "the tile stays where it was put";
    spin();
    EXPECT_EQ(phase(), Phase::Place);
    EXPECT_EQ(DemoRoundControl::instance->currentNumber(), 700);
    const auto sent = spins();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].field("tile"), "17");
}

}  // namespace
}  // namespace zorvex::e2e

namespace zorvex::e2e {
namespace {

TEST_F(DemoRoundOutcomes, ClosingTheUndoOfferWithBackDeclinesIt) {
    placeFirstAndSpin({FakeReply::json(kLossWithUndo)});
    ASSERT_TRUE(ui().waitUntil([] { return TopDialog() && TopDialog()->title == "No moves"; }, 15));
    ui().advance(0.6);
    ui().pressBack();
    answerDialog("Round over", "");
    EXPECT_EQ(phase(), Phase::Over);
    for (const auto& r : server.requests()) EXPECT_NE(r.field("action"), "undo");
}

}  // namespace
}  // namespace zorvex::e2e
