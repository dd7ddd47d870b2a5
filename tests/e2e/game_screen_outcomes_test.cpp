// How the game screen settles each kind of answer, against a scripted server: the undo offer
// and the undo, a loss the balance cannot cover, the final loss, the win, a broken answer and
// an answer that never comes (both retried with the same tile), a zone reached, the summary's
// neighbours, and leaving for the menu.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "../net/fake_server.h"
#include "app/settings/app_settings.h"
#include "app/sound/sound_manager.h"
#include "e2e_fixture.h"
#include "game/session/game.h"
#include "game/summary/new_game_over_control.h"
#include "game/summary/win_process.h"
#include "app/widgets/portrait_control.h"
#include "platform/picture.h"
#include "platform/in_app_browser.h"
#include "game/views/bonus_zone_control.h"
#include "app/startup/splash.h"
#include "platform/scene/scene_manager.h"
#include "platform/sim/audio/recording_audio.h"
#include "platform/sqlite/sqlite_preferences.h"

namespace zorvex::e2e {
namespace {

using board::BoardControl;
using board::GameState;
using board::TopDialog;
using board::VisibleDialog;
using testing::FakeReply;
using testing::FakeServer;
using testing::ReceivedRequest;
namespace paths = board::paths;

// Zones: none below 2 filled slots, double points from 2 on.
const char* kFeed =
    R"({"config":{"zones":[{"score":0,"name":"Start","description":"","multiplier":1},)"
    R"({"score":2,"name":"Double Zone","description":"Double|your points","multiplier":2}]},)"
    R"("leaderboards":{"today":[{"user":{"id":9,"username":"zed"},"score":40}]}})";

// Each test first sets the members that script the server, then starts the app through
// startScreen() or placeFirstAndSpin(). The request handlers read those members when a request
// arrives, so most values have to be in place before the app signs in or deals a round.
class GameScreenOutcomes : public ::testing::Test {
protected:
    // Only the stored preferences and the three scripted addresses are prepared here; the app is
    // not started, which leaves a test free to change undos, feed or the replies beforehand. The
    // preferences must be saved before the launcher opens the same data folder.
    void SetUp() override {
        // A stored key: the launcher signs in with the user record.
        auto prefs = SqlitePreferences::open(data.path() / SqlitePreferences::kFileName);
        ASSERT_TRUE(prefs);
        prefs->setString("user_key", std::string(32, 'b'));
        prefs->setString("welcomed", "true");  // not the first run on this device
        prefs->setInt("undo_tutorial", 1);  // the undo lesson was seen on this device
        prefs->setInt("tutorial", 1);  // a device that has had its first game
        prefs->save();
        // The record is built anew for each request, so the balance it reports is the value of
        // undos at that moment. Today's score of 5 is the base of the summary totals: one plain
        // slot gives 5 + 1 = 6, two doubled slots give 5 + 4 = 9.
        server.handle("/actions/user.php", [this](const ReceivedRequest& r) {
            if (r.field("action") != "userinfo") return FakeReply::json(R"({"status":"error","message":"not scripted"})");
            if (userInfoDown) return FakeReply::text("<html>down</html>", 503);
            return FakeReply::json(R"({"id":7,"username":"ann","phone_number":"5550001111","phone_verified":"1","undo_buttons":)" +
                                   std::to_string(undos) +
                                   R"(,"stats":{"today":{"score":5,"rank":2}}})");
        });
        server.handle("/cron/payload.json", [this](const ReceivedRequest&) {
            return FakeReply::json(feed.empty() ? std::string(kFeed) : feed);
        });
        // A round's first spin asks for newgame and gets 500 with game 41; later spins ask for
        // getnumber and use up the numbers queue. That is why a test that spins twice finds only
        // one getnumber request.
        server.handle("/actions/game.php", [this](const ReceivedRequest& r) {
            const std::string action = r.field("action").value_or("");
            if (action == "newgame") return newGameReply.value_or(FakeReply::json(R"({"data":{"gameId":41,"value":500}})"));
            if (action == "undo" && undoReply) return *undoReply;
            // The answer is one less than undos, but undos itself stays as it is: a balance of 3
            // is answered with 2, and a second undo in the same test would be answered with 2
            // again.
            if (action == "undo") return FakeReply::json(R"({"data":{"undos":)" + std::to_string(undos - 1) + "}}");
            std::lock_guard lock(mutex);
            // An exhausted queue answers 999, which no test scripts, so an unplanned spin is easy
            // to recognise. The check also keeps front() from being called on an empty vector.
            if (numbers.empty()) return FakeReply::json(R"({"data":{"value":999}})");
            FakeReply next = numbers.front();
            numbers.erase(numbers.begin());
            return next;
        });
    }
    // The --server option ends up in overrides that are static and would outlive the test, so they
    // are emptied for whichever test runs next.
    void TearDown() override { AppSettings::SetOverrides({}); }

    // Brings the app from launch to a round ready for its first spin. An ASSERT_ macro returns
    // from the function it stands in, so a failure here is recorded but ends only this helper, and
    // the calling test goes on.
    void startScreen() {
        app = StartGame(data, {"--server", server.baseUrl()});
        ASSERT_TRUE(app);
        // The start screen signs in with the stored key and leaves for the menu; its play button
        // opens the game screen.
        ASSERT_TRUE(ui().waitUntil([this] { return ui().findOptional(paths::MENU_PLAY) && !startup::Splash::IsVisible(); }, 30));
        ASSERT_TRUE(ui().tap(paths::MENU_PLAY));
        ASSERT_TRUE(ui().waitUntil(RoundReady, 30));
    }
    // Signs in, spins the first number (500), puts it in slot 17 and spins for the next.
    void placeFirstAndSpin(std::vector<FakeReply> answers) {
        {
            // The lock ends with this block. The getnumber handler takes the same mutex, so
            // holding it through the spins below would leave the server waiting and the answer
            // unsent.
            std::lock_guard lock(mutex);
            numbers = std::move(answers);
        }
        startScreen();
        EXPECT_EQ(ui().text(paths::ROOT + std::string("/Scores/Pages/Leader/Player/Name")), "ann");
        spin();
        // This 500 comes from the newgame reply and not from the scripted answers, whose first
        // entry is still unused here.
        ASSERT_EQ(board().currentNumber, 500);
        // Slots are counted from 0 on the board and from 1 in requests, so Slot(16) is sent to the
        // server as tile 17.
        ASSERT_TRUE(ui().tap(paths::Slot(16)));
        // This spin reports the tile just placed and takes the first scripted answer, so on return
        // the board has already settled the outcome the test is about.
        spin();
    }
    // Generating also ends when an answer is broken or says the round is lost, so returning from
    // here does not mean a new number arrived. Callers check the number, the state or the dialog
    // themselves.
    void spin() {
        ASSERT_TRUE(ui().tap(paths::SPIN)) << ui().lastError();
        ASSERT_TRUE(ui().waitUntil([] { return !BoardControl::IsGenerating(); }, 30));
        ui().advance(0.1);
    }
    // Waits for a dialog whose button starts with `button` and presses it.
    VisibleDialog answerDialog(const std::string& title, const std::string& button) {
        // An empty title accepts any dialog and an empty button accepts any label, because
        // rfind("", 0) is 0. Labels are compared by their start: "Undo Now" fits "Undo Now (1 Undo
        // Coin)". A dialog without buttons never fits.
        auto has = [&] {
            auto d = TopDialog();
            if (!d) return false;
            if (!title.empty() && d->title != title) return false;
            for (const auto& b : d->buttons)
                if (b.label.rfind(button, 0) == 0) return true;
            return false;
        };
        EXPECT_TRUE(ui().waitUntil(has, 15)) << "no dialog \"" << title << "\" with \"" << button << "\""
                                             << (TopDialog() ? ", the top one is \"" + TopDialog()->title + "\"" : "");
        ui().advance(0.6);
        // The dialog is read again after the pause, since the one seen while waiting may have
        // closed or been covered in those 0.6 s. The button nodes tapped below come from this
        // fresh reading.
        std::optional<VisibleDialog> d = TopDialog();
        if (!d) return {};
        for (const auto& b : d->buttons) {
            if (b.label.rfind(button, 0) == 0) {
                EXPECT_TRUE(ui().tapAt(b.node->worldRect().center()));
            }
        }
        ui().advance(0.3);
        // The copy taken before the tap is returned, so a caller can still check the title and
        // message once the dialog itself is gone.
        return *d;
    }
    // Revealed comes later than Showing: the panel can be up while its rows are still being filled
    // in. Tests that read the rows wait for this one.
    bool summaryRevealed() { return ui().waitUntil([] { return board::NewGameOverControl::Revealed(); }, 20); }
    std::string summaryText(const std::string& part) { return ui().text(std::string(paths::SUMMARY) + "/Panel/" + part); }
    // The server keeps its record for the whole test, even when the app is closed and started
    // again. Tests that send the same action in several stages therefore take the size beforehand
    // and compare the difference.
    std::vector<ReceivedRequest> sent(const std::string& action) const {
        std::vector<ReceivedRequest> out;
        for (const auto& r : server.requests())
            if (r.field("action") == action) out.push_back(r);
        return out;
    }
    // Sounds are matched by asset name, so two clips that shared one asset could not be told
    // apart. The record builds up until clearPlayed() is called, and without a sound manager or a
    // recorder the answer is false.
    bool played(Clip clip) const {
        const AudioAssetPtr asset = SoundManager::instance ? SoundManager::instance->assetFor(clip) : nullptr;
        if (!asset || !app->recordedSound()) return false;
        for (const auto& p : app->recordedSound()->played())
            if (p.asset == asset->name()) return true;
        return false;
    }
    scene::Automation& ui() { return app->automation(); }
    // Usable only while the game screen is open: the instance is null once the player has left for
    // the menu or start-up, and this would dereference it.
    BoardControl& board() { return *BoardControl::instance; }

    DataFolder data;
    FakeServer server;
    // Guards numbers, which the test fills while the server's handler may be taking answers from
    // it.
    std::mutex mutex;
    // Answers to getnumber, used from front to back and each one once. The replies in newGameReply
    // and undoReply, by contrast, are given again for every request.
    std::vector<FakeReply> numbers;
    // The balance in the user record and the base of the undo answer. It has to be set before
    // sign-in to show up in the game.
    int undos = 3;
    std::optional<FakeReply> newGameReply, undoReply;  // instead of the sound answers
    std::string feed;                                  // instead of kFeed
    // Atomic because a test switches it while the app is running and the handler may be reading
    // it.
    std::atomic<bool> userInfoDown{false};
    // Members are destroyed in reverse order, so declaring the app last closes it while the server
    // and the data folder it uses still exist.
    std::unique_ptr<launcher::Launcher> app;
};

// A loss that can still be taken back: undos is the price, shown on the button as "1 Undo Coin".
// User 7 is the signed-in player, so today_top makes the player the day's leader if the round does
// end.
const char* kLossWithUndo =
    R"({"data":{"value":500,"status":"L","undos":1,"today":{"score":6,"rank":2},"today_top":{"user_id":7,"score":6},"ranking":[]}})";

TEST_F(GameScreenOutcomes, AnUndoDiscardsTheNumberAndTheNextSpinSendsNoTile) {
    placeFirstAndSpin({FakeReply::json(kLossWithUndo), FakeReply::json(R"({"data":{"value":600}})")});
    // The offer holds the round at NoMoves. A loss without an offer goes on to GameWillEnd or
    // beyond.
    EXPECT_EQ(BoardControl::State(), GameState::NoMoves);
    answerDialog("", "Undo Now (1 Undo Coin)");
    ASSERT_TRUE(ui().waitUntil([&] { return BoardControl::State() == GameState::Playing; }, 15));
    // The new balance is the server's answer, 3 - 1 = 2.
    EXPECT_EQ(Game::userUndos(), 2);
    EXPECT_EQ(ui().text(paths::ROOT + std::string("/Header/Undos/Count")), "2");
    EXPECT_EQ(ui().text(paths::TILE_VALUE), "?");
    EXPECT_TRUE(played(Clip::UndoSound));

    spin();
    EXPECT_EQ(board().currentNumber, 600);
    const auto spins = sent("getnumber");
    ASSERT_EQ(spins.size(), 2u);
    EXPECT_EQ(spins[0].field("tile"), "17");
    EXPECT_EQ(spins[0].field("game_id"), "41");
    EXPECT_FALSE(spins[1].field("tile")) << "the discarded number had no slot";
}

TEST_F(GameScreenOutcomes, ALossTheBalanceCannotCoverEndsTheRound) {
    // Set before the app starts, because the game learns its balance from the user record at
    // sign-in.
    undos = 0;
    placeFirstAndSpin({FakeReply::json(kLossWithUndo)});
    answerDialog("", "Undo Now (1 Undo Coin)");
    // The shop or an advertisement instead; put away, the offer ends the round.
    ASSERT_TRUE(ui().waitUntil([] { return TopDialog() && TopDialog()->title == "Not Enough Undos"; }, 15));
    ui().advance(0.6);
    const VisibleDialog short_ = *TopDialog();
    EXPECT_EQ(short_.message, "Purchase Undo Coins or watch an Ad to use a free Undo.");
    ui().pressBack();
    ASSERT_TRUE(summaryRevealed());
    // One number was placed, so the score is 1: it counts filled slots, not the value of the
    // numbers in them.
    EXPECT_EQ(summaryText("Rows/Score/Value"), "1");
    // The answer named the player as today's new leader.
    EXPECT_TRUE(ui().isActive(std::string(paths::SUMMARY) + "/Panel/Banners/FirstPlace"));
    // The missing balance is noticed on the client, so no undo request goes out.
    EXPECT_TRUE(sent("undo").empty());
}

TEST_F(GameScreenOutcomes, TheFinalLossShowsTheDayAndContinueStartsFresh) {
    // Without an undos field there is nothing to offer, and the loss is final at once.
    placeFirstAndSpin({FakeReply::json(R"({"data":{"value":500,"status":"L","today":{"score":9,"rank":3},"today_top":{"user_id":7,"score":9},"ranking":[]}})")});
    // Compared by order and not by equality, because the state may already have moved past
    // GameWillEnd when the spin returns.
    EXPECT_GE(static_cast<int>(BoardControl::State()), static_cast<int>(GameState::GameWillEnd));
    EXPECT_FALSE(board::NewGameOverControl::Showing()) << "the board shows the loss for 3 s first";
    ASSERT_TRUE(summaryRevealed());
    // The total is worked out from the score the round started with, not taken from the answer:
    // the server says 9 here and the row shows 6. The rank below does come from the answer.
    EXPECT_EQ(summaryText("Rows/Today/Total"), "6") << "today before the round (5) plus this round (1)";
    EXPECT_EQ(summaryText("Rows/Today/Rank"), "#3");
    EXPECT_TRUE(ui().isActive(std::string(paths::SUMMARY) + "/Panel/Banners/FirstPlace")) << "today_top names the player";
    EXPECT_TRUE(played(Clip::GameOver));
    ASSERT_TRUE(ui().tap(paths::CONTINUE));
    ASSERT_TRUE(ui().waitUntil(RoundReady, 15));
    EXPECT_EQ(board().score(), 0);
    EXPECT_EQ(ui().text(paths::TILE_VALUE), "?");
    EXPECT_TRUE(ui().isInteractable(paths::SPIN));
    ASSERT_TRUE(Game::payload().user->stats->today);
    EXPECT_EQ(Game::payload().user->stats->today->score, 6) << "continue keeps today's total";
}

// A round the server keeps off the day's board (a challenge round dealt after the opponent's):
// the day's total is the one the round started from, as the ranking beside it says.
TEST_F(GameScreenOutcomes, ALossThatDidNotCountLeavesTheDayTotalWhereItStarted) {
    // With counted set to false the round's point is left out, so the total stays 5 where it would
    // otherwise be 5 + 1 = 6. The same 5 must still be there after the next round starts.
    placeFirstAndSpin({FakeReply::json(R"({"data":{"value":500,"status":"L","today":{"score":5,"rank":3,"counted":false},"ranking":[]}})")});
    ASSERT_TRUE(summaryRevealed());
    EXPECT_EQ(summaryText("Rows/Score/Value"), "1") << "the round's own score stays";
    EXPECT_EQ(summaryText("Rows/Today/Total"), "5") << "today before the round (5); this round is not on the day";
    ASSERT_TRUE(ui().tap(paths::CONTINUE));
    ASSERT_TRUE(ui().waitUntil(RoundReady, 15));
    ASSERT_TRUE(Game::payload().user->stats->today);
    EXPECT_EQ(Game::payload().user->stats->today->score, 5);
}

TEST_F(GameScreenOutcomes, AWinCelebratesThenTheSummaryComesAfterTheClaimPage) {
    placeFirstAndSpin({FakeReply::json(R"({"data":{"status":"W","value":0}})")});
    // The node may exist in the scene while it is hidden, so the wait asks for both presence and
    // activity.
    ASSERT_TRUE(ui().waitUntil([] { return scene::SceneManager::current()->find(paths::WIN) &&
                                           scene::SceneManager::current()->find(paths::WIN)->activeInHierarchy(); }, 10));
    EXPECT_TRUE(played(Clip::Win));
    EXPECT_FALSE(board::NewGameOverControl::Showing());
    ui().advance(1.5);
    ASSERT_TRUE(ui().tapAt(ui().find(paths::WIN).worldRect().center()));
    // The summary is held back for as long as this page is open, which is why the test has to
    // close the browser before it can wait for the summary.
    ASSERT_TRUE(ui().waitUntil([] { return board::WinProcess::PageOpen(); }, 5));
    ui().advance(2);
    EXPECT_FALSE(board::NewGameOverControl::Showing()) << "the claim page is up";
    InAppBrowser::current().close();  // the player is done with it
    ASSERT_TRUE(summaryRevealed());
    EXPECT_TRUE(ui().isActive(std::string(paths::SUMMARY) + "/Panel/Banners/Victory"));
    EXPECT_FALSE(ui().isActive(paths::WIN));
}

TEST_F(GameScreenOutcomes, ABrokenAnswerIsRetriedWithTheSameTile) {
    placeFirstAndSpin({FakeReply::text("<html>oops</html>", 500), FakeReply::json(R"({"data":{"value":700}})")});
    answerDialog("Sorry", "Okay");
    // A failed spin must leave the placed number alone, since the retry has to report the same
    // slot.
    EXPECT_EQ(board().numberArray[16], 500) << "the tile stays where it was put";
    EXPECT_TRUE(ui().isInteractable(paths::SPIN));
    spin();
    EXPECT_EQ(board().currentNumber, 700);
    const auto spins = sent("getnumber");
    // One request failed and one came from the player's second spin, so the game sent no retry of
    // its own.
    ASSERT_EQ(spins.size(), 2u);
    EXPECT_EQ(spins[1].field("tile"), "17");
}

TEST_F(GameScreenOutcomes, AnAnswerThatNeverComesGivesUpAfterTenSeconds) {
    {
        // placeFirstAndSpin() is no use here: its last spin waits until generating has ended, and
        // this test has to look at the board while the answer is still outstanding.
        std::lock_guard lock(mutex);
        numbers = {FakeReply::hang(), FakeReply::json(R"({"data":{"value":700}})")};
    }
    startScreen();
    spin();
    ASSERT_TRUE(ui().tap(paths::Slot(16)));
    ASSERT_TRUE(ui().tap(paths::SPIN));
    ui().advance(8);
    EXPECT_TRUE(BoardControl::IsGenerating()) << "still waiting at 8 s";
    EXPECT_FALSE(TopDialog());
    const VisibleDialog d = answerDialog("Sorry", "Okay");
    EXPECT_NE(d.message.find("problem with your connection"), std::string::npos) << d.message;
    EXPECT_FALSE(BoardControl::IsGenerating());
    EXPECT_TRUE(ui().isInteractable(paths::SPIN));
    spin();
    EXPECT_EQ(board().currentNumber, 700);
    const auto spins = sent("getnumber");
    // The request left hanging counts as received, so two in all means that giving up did not send
    // another.
    ASSERT_EQ(spins.size(), 2u);
    EXPECT_EQ(spins[1].field("tile"), "17");
}

TEST_F(GameScreenOutcomes, ClosingTheUndoOfferWithBackDeclinesIt) {
    placeFirstAndSpin({FakeReply::json(kLossWithUndo)});
    ASSERT_TRUE(ui().waitUntil([] { return TopDialog().has_value(); }, 15));
    ui().advance(0.6);
    ui().pressBack();
    ASSERT_TRUE(summaryRevealed()) << "the round ends instead of waiting for an answer";
    EXPECT_TRUE(sent("undo").empty());
}

TEST_F(GameScreenOutcomes, ReachingAZoneShowsItsNotification) {
    placeFirstAndSpin({FakeReply::json(R"({"data":{"value":600}})")});
    EXPECT_FALSE(board::BonusZoneControl::NotificationShowing()) << "one slot filled: no zone yet";
    // Clears the sounds of the first placement and spin, so the notification sound checked below
    // can only come from reaching the zone.
    app->recordedSound()->clearPlayed();
    // Fills the second slot. The score becomes 2, which is the threshold of "Double Zone", entry 1
    // in the feed's list.
    ASSERT_TRUE(ui().tap(paths::Slot(20)));
    EXPECT_EQ(board().score(), 2);
    ASSERT_TRUE(ui().waitUntil([] { return board::BonusZoneControl::NotificationShowing(); }, 5));
    EXPECT_EQ(board::BonusZoneControl::NotificationTitle(), "You reached the Double Zone");
    EXPECT_EQ(board::BonusZoneControl::ZoneIndex(), 1);
    ui().advance(0.4);
    EXPECT_EQ(ui().text(paths::ROOT + std::string("/ZoneArea/Zones/BigZone/Value")), "4") << "2 slots, doubled";
    EXPECT_TRUE(played(Clip::Notification));
    // Taking the tile back falls back to no zone, without a new notification.
    ASSERT_TRUE(ui().tap(paths::Slot(20)));
    // With one slot left the score is 1, below the threshold of 2, so the zone falls back to entry
    // 0, "Start".
    EXPECT_EQ(board::BonusZoneControl::ZoneIndex(), 0);
    EXPECT_EQ(ui().text(paths::ROOT + std::string("/ZoneArea/Zones/BigZone/Value")), "NO\nBONUS");
}

TEST_F(GameScreenOutcomes, TheSummaryRevealsTheBonusAndTheNeighbours) {
    // In each ranking row the checks below rely on the first entry as user id, the third as score,
    // the fifth as place and the sixth as name. The player's row, id 7, stands in the middle so
    // that there is a neighbour on either side.
    const char* loss =
        R"({"data":{"value":100,"status":"L","today":{"score":9,"rank":2},"ranking":[)"
        R"(["9","1","40","2026-06-01 10:00:00","1","zed",""],)"
        R"(["7","41","9","2026-06-01 10:00:00","2","ann",""],)"
        R"(["5","2","3","2026-06-01 10:00:00","3","bob",""]]}})";
    placeFirstAndSpin({FakeReply::json(R"({"data":{"value":600}})"), FakeReply::json(loss)});
    ASSERT_TRUE(ui().tap(paths::Slot(20)));
    spin();
    // Stops at the moment the panel appears, before everything is revealed; waiting for Revealed
    // first would make the check on the hidden neighbours impossible.
    ASSERT_TRUE(ui().waitUntil([] { return board::NewGameOverControl::Showing(); }, 10));
    const std::string panel = std::string(paths::SUMMARY) + "/Panel/";
    EXPECT_FALSE(ui().isActive(panel + "Ranking")) << "the neighbours come last";
    ASSERT_TRUE(summaryRevealed());
    EXPECT_EQ(summaryText("Rows/Score/Value"), "2");
    EXPECT_EQ(summaryText("Rows/Bonus/Name"), "Double Zone");
    // Two filled slots times the zone's multiplier of 2 give 4, and it is this doubled score that
    // is added to the day: 5 + 4 = 9.
    EXPECT_EQ(summaryText("Rows/Final/Value"), "4");
    EXPECT_EQ(summaryText("Rows/Today/Total"), "9") << "5 before the round, 4 from it";
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(ui().isActive(panel + "Ranking/" + std::to_string(i))) << i;
    EXPECT_EQ(summaryText("Ranking/0/Portrait/Frame/Name"), "zed");
    EXPECT_EQ(summaryText("Ranking/1/Portrait/Frame/Name"), "ann");
    EXPECT_EQ(summaryText("Ranking/1/Portrait/Title"), "#2");
    EXPECT_EQ(summaryText("Ranking/2/Portrait/Points/Value"), "3");
    EXPECT_TRUE(ui().isActive(panel + "Ranking/1/Border")) << "the player's own row is framed";
    EXPECT_FALSE(ui().isActive(panel + "Ranking/0/Border"));
    EXPECT_TRUE(played(Clip::SummaryField));
}

TEST_F(GameScreenOutcomes, LeavingAsksFirstAndGoesToTheMenu) {
    startScreen();
    spin();
    ASSERT_TRUE(ui().tap(paths::HOME));
    answerDialog("Return To Main Menu", "Cancel");
    EXPECT_NE(BoardControl::instance, nullptr) << "cancel stays";
    ASSERT_TRUE(ui().tap(paths::HOME));
    answerDialog("Return To Main Menu", "Okay");
    ASSERT_TRUE(ui().waitUntil([] { return scene::SceneManager::current()->findScene("main_menu") != nullptr; }, 15));
    EXPECT_EQ(BoardControl::instance, nullptr);
    ASSERT_TRUE(ui().waitUntil([&] { return ui().findOptional(paths::MENU_PLAY) != nullptr; }, 5));
    ASSERT_TRUE(ui().tap(paths::MENU_PLAY));
    EXPECT_TRUE(ui().waitUntil(RoundReady, 15)) << "the menu's play button opens a new round";
}

TEST_F(GameScreenOutcomes, LeavingAfterTheRoundGoesToTheMenuEvenWhenTheRecordCannotBeFetched) {
    placeFirstAndSpin({FakeReply::json(R"({"data":{"value":500,"status":"L","today":{"score":9,"rank":3},"ranking":[]}})")});
    ASSERT_TRUE(summaryRevealed());
    // Switched on only now, because the sign-in at the start needs a working user record.
    userInfoDown = true;
    // Sign-in has already asked for the record, so only requests beyond this count belong to
    // leaving.
    const std::size_t before = sent("userinfo").size();
    ui().pressBack();  // the back key leaves; the round is over, so without a question
    ASSERT_TRUE(ui().waitUntil([] { return scene::SceneManager::current()->findScene("main_menu") != nullptr; }, 60));
    EXPECT_GE(sent("userinfo").size() - before, 1u);
    EXPECT_LE(sent("userinfo").size() - before, 12u) << "a bounded number of tries";
}

TEST_F(GameScreenOutcomes, WithoutASignedInUserTheScreenGoesBackToSignIn) {
    startScreen();
    spin();
    // The user record is gone (a log-out elsewhere): a tap on the board goes back to start-up.
    Payload payload = Game::payload();
    // Only the user is removed from a copy of the payload; the feed stays, so the screen meets a
    // missing user and not a missing game.
    payload.user.reset();
    Game::setPayload(payload);
    ASSERT_TRUE(ui().tap(paths::Slot(16)));
    ASSERT_TRUE(ui().waitUntil([] { return scene::SceneManager::current()->findScene("splash") != nullptr; }, 10));
    EXPECT_EQ(BoardControl::instance, nullptr);
    // The stored key signs in again; from the menu the game screen comes back.
    ASSERT_TRUE(ui().waitUntil([this] { return ui().findOptional(paths::MENU_PLAY) && !startup::Splash::IsVisible(); }, 30));
    ASSERT_TRUE(ui().tap(paths::MENU_PLAY));
    EXPECT_TRUE(ui().waitUntil(RoundReady, 30));

    // Opened with a game feed but no user: the player is told, the preferences are wiped and
    // start-up follows (by the button, or by itself after 5 s).
    payload = Game::payload();
    payload.user.reset();
    Game::setPayload(payload);
    app->scenes().loadScene("offline_game");
    const VisibleDialog told = answerDialog("", "Okay");
    EXPECT_EQ(told.message, "Session Invalid. Please log in again.");
    // The first way out kept the stored key, which is how start-up could sign in again. This one
    // removes it, so the player has to log in anew.
    EXPECT_FALSE(Preferences::current().hasKey("user_key"));
    EXPECT_TRUE(ui().waitUntil([] { return scene::SceneManager::current()->findScene("splash") != nullptr; }, 10));
}

// A hostile answer ends in one failure the player sees, and nothing asks again by itself.
TEST_F(GameScreenOutcomes, AnUndoAnswerThatIsNoUndoShowsOneFailure) {
    // Three answers that carry no undo: valid JSON without a balance, a page sent with status 200,
    // and an empty redirect. All of them must end in the same message.
    for (const FakeReply& reply : {FakeReply::json(R"({"data":false})"), FakeReply::text("<html>", 200),
                                   FakeReply::text("", 302)}) {
        undoReply = reply;
        // The server's record runs on through the loop, so each pass counts only its own undo
        // requests.
        const std::size_t before = sent("undo").size();
        placeFirstAndSpin({FakeReply::json(kLossWithUndo)});
        answerDialog("", "Undo Now");
        const VisibleDialog failed = answerDialog("Undo", "");
        EXPECT_EQ(failed.message, "Connection Error. Please try again.") << reply.body;
        // Leaves ten seconds in which a retry without the player's doing would show up in the
        // count below.
        ui().advance(10.0);
        EXPECT_EQ(sent("undo").size() - before, 1u) << reply.body;
        EXPECT_EQ(BoardControl::State(), GameState::NoMoves) << "the undo was not taken as done: " << reply.body;
        EXPECT_EQ(Game::userUndos(), undos);
        // The old app must be closed before the next pass starts another on the same data folder.
        app.reset();
    }
}

TEST_F(GameScreenOutcomes, RepeatedUndoFailuresBackOff) {
    undoReply = FakeReply::json(R"({"data":false})");
    placeFirstAndSpin({FakeReply::json(kLossWithUndo)});
    auto undoRequests = [&] { return sent("undo").size(); };
    answerDialog("", "Undo Now");
    answerDialog("Undo", "Okay");
    answerDialog("", "Undo Now");  // the first retry goes at once
    EXPECT_EQ(undoRequests(), 2u);
    answerDialog("Undo", "Okay");
    answerDialog("", "Undo Now");  // the second waits 1 s
    EXPECT_EQ(undoRequests(), 2u);
    ui().advance(1.0);
    EXPECT_EQ(undoRequests(), 3u);
    answerDialog("Undo", "Okay");
    answerDialog("", "Undo Now");  // the third 2 s
    ui().advance(1.0);
    EXPECT_EQ(undoRequests(), 3u);
    ui().advance(1.0);
    EXPECT_EQ(undoRequests(), 4u);
}

TEST_F(GameScreenOutcomes, ANewGameAnswerWithoutAGameShowsOneFailure) {
    // The answer is well-formed but holds no game, which must be treated as a failure and not as a
    // round with number 0.
    newGameReply = FakeReply::json(R"({"data":null})");
    startScreen();
    ASSERT_TRUE(ui().tap(paths::SPIN));
    const VisibleDialog failed = answerDialog("Sorry", "");
    EXPECT_EQ(failed.message, "There was a problem with the connection. Please try again later.");
    ui().advance(10.0);
    EXPECT_EQ(sent("newgame").size(), 1u) << "an answer came: no retry";
    EXPECT_TRUE(sent("getnumber").empty());
    EXPECT_EQ(board().currentNumber, 0) << "no number 0 to place";
    EXPECT_TRUE(ui().isInteractable(paths::SPIN)) << "the player may try again";
}

}  // namespace
}  // namespace zorvex::e2e

namespace zorvex::e2e {
namespace {

// The leader strip shows players through the shared portrait: a leader's picture is fetched by
// the portrait loader and shown; a leader without one, and the picture while it loads, is the
// silhouette.
TEST_F(GameScreenOutcomes, TheLeaderStripShowsTheLeadersPicture) {
    // The picture's address points at the same scripted server, so the loader's request is
    // answered by the handler registered below.
    const std::string picture = server.baseUrl() + "pics/9.png";
    feed = std::string(R"({"config":{"zones":[]},"leaderboards":{"today":[{"score":40,"user":{"id":9,"username":"zed",)") +
           R"("profile_image":")" + picture + R"("}}]}})";
    startScreen();
    Picture square;
    square.width = square.height = 4;
    // Four bytes for each of the 4 x 4 pixels, 64 in all.
    square.rgba.assign(4 * 4 * 4, 200);
    const std::optional<std::string> png = PictureCodec::current().encodePng(square);
    ASSERT_TRUE(png);
    // The PNG is captured by value: the server keeps this handler until the fixture is destroyed,
    // after the test's local variables are gone.
    server.handle("/pics/9.png", [png](const ReceivedRequest&) {
        FakeReply r = FakeReply::text(*png);
        r.contentType = "image/png";
        return r;
    });
    const std::string winner = paths::ROOT + std::string("/Scores/Pages/Leader/Winner");
    ASSERT_TRUE(ui().waitUntil([&] { return ui().text(winner + "/Name") == "zed"; }, 30));
    auto* portrait = ui().find(winner).getComponent<PortraitControl>();
    ASSERT_NE(portrait, nullptr);
    // The picture's name is made from the user id and the address together, and the sprite takes
    // this name only once the picture has been loaded.
    const std::string shown = PortraitControl::PictureName("9-" + picture);
    EXPECT_TRUE(ui().waitUntil([&] { return portrait->portraitImage->sprite == shown; }, 30))
        << "shows " << portrait->portraitImage->sprite;
    auto* player = ui().find(paths::ROOT + std::string("/Scores/Pages/Leader/Player")).getComponent<PortraitControl>();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->portraitImage->sprite, "no-winner-avatar") << "the player has no picture";
}

}  // namespace
}  // namespace zorvex::e2e
