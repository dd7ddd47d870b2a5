// A whole challenge between two players against the reference server, each on a device of their
// own (a data folder each, one open at a time), driven through the screens as people tap them:
// sign-up, a challenge sent from the follow view's card, accepted from the NEW slot, three
// rounds each on the game screen with the challenge strip, the result in both menus and the
// wager settled in both undo counts. Then a round the server refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>

#include "app/settings/app_settings.h"
#include "game/board/board_control.h"
#include "game/session/game.h"
#include "game/views/board_challenge_control.h"
#include "home/challenges/challenge_rules.h"
#include "home/menu/challenge_player.h"
#include "home/menu/menu_control.h"
#include "net/connection/connection_effects.h"
#include "server/main/game_server.h"
#include "server/core/calendar.h"
#include "server/core/services.h"
#include "server/storage/storage.h"
#include "server/tables/scores.h"
#include "tests/e2e/e2e_fixture.h"

namespace zorvex::e2e {
namespace {

using home::ChallengePlayer;

constexpr const char* STRIP = "GameCanvas/Gameplay/Challenge";
constexpr const char* LEADER = "GameCanvas/Gameplay/Scores";

class ChallengeJourneyE2E : public ::testing::Test {
protected:
    void SetUp() override {
        home::menu::rateUsShown = true;  // no rating prompt over the menu in these runs
        server = server::startLocalServer(serverData.path().string());
    }
    void TearDown() override {
        app.reset();
        if (server) server->stop();
        AppSettings::SetOverrides({});
    }

    // What one sitting of a player saw.
    struct Sitting {
        std::int32_t id = 0;
        std::string name;
        int sent = 0, accepted = 0, rounds = 0;
        int undoCost = 0;  // undo coins spent in its rounds
        std::vector<std::string> slots;  // the menu's slot labels at the end
        std::set<std::string> stripRounds;  // the strip's "k / 3" texts seen on the game screen
        // For each round's summary: the day total it showed, and the server's for the player as
        // the summary was read.
        std::vector<std::pair<int, std::int64_t>> dayTotals;
        bool leaderShownInRound = false;
        int undosInRound = -1;  // the player's undo count on the game screen of its first round
        bool failed = false;
        std::string failure;
        std::string log;  // what the player did
    };

    // Opens the game on `device` against the shared server and lets the challenge player act
    // until it is done; the game is closed again afterwards.
    Sitting sit(const DataFolder& device, ChallengePlayer::Options o) {
        Sitting s;
        app = StartGame(device, {"--server", server->baseUrl()});
        if (!app) return s;
        o.board.signIn = startup::StartupPlayer::Route::UserName;
        if (!o.board.takeUndo) o.board.rescue = board::BoardPlayer::Rescue::None;
        o.board.print = [&s](const std::string& line) { s.log += line + "\n"; };
        ChallengePlayer player(app->automation(), o);
        // Bounded on the wall clock: the rounds wait on the server, and game time runs ahead.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!player.done() && std::chrono::steady_clock::now() < end) {
            const std::size_t read = player.board().results().size();
            player.step();
            if (player.board().results().size() > read)
                s.dayTotals.emplace_back(player.board().results().back().todayTotal, dayTotalOf(Game::userID));
            app->automation().frame();
            if (board::BoardControl::instance && board::BoardControl::instance->challengeID() &&
                app->automation().findOptional(STRIP)) {
                if (app->automation().isActive(STRIP)) s.stripRounds.insert(app->automation().text(std::string(STRIP) + "/Rounds"));
                if (app->automation().isActive(LEADER)) s.leaderShownInRound = true;
                if (s.undosInRound < 0) s.undosInRound = Game::userUndos();
            }
        }
        s.failed = player.failed() || !player.done();
        s.failure = (player.failed() ? player.failure() : player.done() ? "" : "timed out") + "\n" + s.log;
        s.id = Game::userID;
        s.name = Game::username();
        s.sent = player.challengesSent();
        s.accepted = player.accepted();
        s.rounds = player.roundsStarted();
        for (const auto& r : player.board().results()) s.undoCost += r.undosUsed * (r.undosUsed + 1) / 2;  // 1, 2, 3
        s.slots = player.slotLabels();
        app.reset();
        AppSettings::SetOverrides({});
        return s;
    }

    // The player's total on the server's day board today, as the user record gives it.
    std::int64_t dayTotalOf(std::int32_t id) {
        server::Services& services = server->services();
        std::int64_t total = -1;
        server->storage().read([&](server::StoreTx& tx) {
            total = server::dayStanding(tx, services.rankings, services.calendar.dayOf(services.clock.nowMs()), id).total;
        });
        return total;
    }
    // Every summary of the sitting showed the day total the server holds for the player.
    static void expectServerDayTotals(const Sitting& s) {
        for (std::size_t i = 0; i < s.dayTotals.size(); ++i)
            EXPECT_EQ(s.dayTotals[i].first, s.dayTotals[i].second) << s.name << "'s summary " << i + 1 << "\n" << s.log;
    }
    std::int64_t undosOf(std::int32_t id) {
        std::int64_t n = -1;
        server->storage().read([&](server::StoreTx& tx) {
            if (auto r = tx.one("SELECT undos FROM users WHERE id = ?", {static_cast<std::int64_t>(id)})) n = r->i64(0);
        });
        return n;
    }
    void setUndos(std::int32_t id, std::int64_t n) {
        server->storage().write(
            [&](server::StoreTx& tx) { tx.exec("UPDATE users SET undos = ? WHERE id = ?", {n, static_cast<std::int64_t>(id)}); });
    }
    // The challenge's rounds played and total score of `user`.
    std::pair<std::int64_t, std::int64_t> roundsOf(std::int32_t user) {
        std::pair<std::int64_t, std::int64_t> out{0, 0};
        server->storage().read([&](server::StoreTx& tx) {
            if (auto r = tx.one("SELECT COUNT(*), COALESCE(SUM(score), 0) FROM challenge_rounds WHERE user_id = ?",
                                {static_cast<std::int64_t>(user)}))
                out = {r->i64(0), r->i64(1)};
        });
        return out;
    }
    // Frames until `done` holds, on the wall clock (the server answers in real time).
    bool waitFor(const std::function<bool()>& done, int seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < end) app->automation().frame();
        return done();
    }
    static bool has(const std::vector<std::string>& v, const std::string& label) {
        return std::find(v.begin(), v.end(), label) != v.end();
    }
    // The id of the challenge sent by `challenger`.
    std::string challengeOf(std::int32_t challenger) {
        std::string id;
        server->storage().read([&](server::StoreTx& tx) {
            if (auto r = tx.one("SELECT id FROM challenges WHERE challenger_id = ?", {static_cast<std::int64_t>(challenger)}))
                id = std::to_string(r->i64(0));
        });
        return id;
    }
    // Opens the game on `device` and, from the menu, starts a round of challenge `id` as if the
    // row offered it (a view gone stale, a scripted start): the server refuses it, the player
    // reads `refusal` in the error dialog and is back on the menu. The game stays open; the
    // answer is the slot labels the menu showed before.
    std::vector<std::string> refusedRound(const DataFolder& device, const std::string& id, const std::string& refusal) {
        app = StartGame(device, {"--server", server->baseUrl()});
        EXPECT_TRUE(app);
        if (!app) return {};
        scene::Automation& ui = app->automation();
        ChallengePlayer::Options o;
        o.board.takeUndo = false;
        o.board.signIn = startup::StartupPlayer::Route::UserName;
        ChallengePlayer toMenu(ui, o);
        EXPECT_TRUE(waitFor([&] {
            toMenu.step();
            return toMenu.done();
        }, 60));
        board::BoardChallengeControl::challengeInfo.reset();
        home::MainMenuSceneControl::StartGame(id);
        EXPECT_TRUE(waitFor(RoundReady, 60));
        if (!board::BoardControl::instance) return toMenu.slotLabels();
        EXPECT_EQ(board::BoardControl::instance->challengeID(), std::optional<std::string>(id));
        EXPECT_TRUE(ui.tap(board::paths::SPIN));
        EXPECT_TRUE(waitFor([] { return board::TopDialog() && board::TopDialog()->title == "Error"; }, 60));
        if (const auto d = board::TopDialog()) {
            EXPECT_EQ(d->message, refusal);
        }
        EXPECT_TRUE(waitFor([&] { return home::MainMenuSceneControl::instance && !ui.findOptional(board::paths::ROOT); }, 60))
            << "back on the menu";
        return toMenu.slotLabels();
    }

    DataFolder serverData, deviceA, deviceB;
    std::unique_ptr<server::GameServer> server;
    std::unique_ptr<launcher::Launcher> app;
};

TEST_F(ChallengeJourneyE2E, TwoPlayersChallengeAcceptPlayThreeRoundsEachAndTheWagerIsSettled) {
    // Both sign up on their own devices and land on the menu. Neither takes an undo in a round
    // (the undo counts then move by the wager only), but for the challenger's last round.
    const ChallengePlayer::Options plain = [] {
        ChallengePlayer::Options o;
        o.board.takeUndo = false;
        return o;
    }();
    const Sitting a0 = sit(deviceA, plain);
    ASSERT_FALSE(a0.failed) << a0.failure;
    const Sitting b0 = sit(deviceB, plain);
    ASSERT_FALSE(b0.failed) << b0.failure;
    ASSERT_GT(a0.id, 0);
    ASSERT_GT(b0.id, 0);
    ASSERT_NE(a0.id, b0.id);
    setUndos(a0.id, 10);
    setUndos(b0.id, 10);

    // The challenger finds the opponent by name, follows them and challenges them from the card.
    ChallengePlayer::Options challenge = plain;
    challenge.challenge = b0.name;
    challenge.wager = 3;
    const Sitting a1 = sit(deviceA, challenge);
    ASSERT_FALSE(a1.failed) << a1.failure;
    EXPECT_EQ(a1.sent, 1);
    EXPECT_TRUE(has(a1.slots, "Requested"));
    EXPECT_EQ(undosOf(a0.id), 7) << "the wager is held from the challenger at once";

    // The opponent accepts from the NEW slot and plays the first round at once.
    ChallengePlayer::Options accept = plain;
    accept.accept = true;
    const Sitting b1 = sit(deviceB, accept);
    ASSERT_FALSE(b1.failed) << b1.failure;
    EXPECT_EQ(b1.accepted, 1);
    EXPECT_EQ(b1.rounds, 1);
    EXPECT_EQ(b1.stripRounds, std::set<std::string>{"1 / 3"});
    EXPECT_FALSE(b1.leaderShownInRound) << "the challenge strip, not today's leader, for the whole round";
    EXPECT_TRUE(has(b1.slots, "Waiting"));
    EXPECT_EQ(undosOf(b0.id), 7);
    EXPECT_EQ(b1.undosInRound, 7) << "the accepted wager is off the balance the game screen shows";

    // A second round of the opponent's before the challenger has played one is refused by the
    // server; no round is added.
    const std::string id = challengeOf(a0.id);
    ASSERT_FALSE(id.empty());
    EXPECT_TRUE(has(refusedRound(deviceB, id,
                                 "It is your opponent's turn in this challenge. You can play your next round once they "
                                 "have played theirs."),
                    "Waiting"));
    EXPECT_EQ(roundsOf(b0.id).first, 1);
    EXPECT_EQ(b1.rounds, 1);
    app.reset();
    AppSettings::SetOverrides({});

    // Turn by turn: each plays while the other has played at least as many rounds. Both are
    // dealt the same numbers and place them alike, but the challenger takes undos with coins in
    // these two rounds and so goes further.
    ChallengePlayer::Options rescued;
    rescued.board.takeUndo = true;
    rescued.board.rescue = board::BoardPlayer::Rescue::Coins;
    const Sitting a2 = sit(deviceA, rescued);
    ASSERT_FALSE(a2.failed) << a2.failure;
    EXPECT_EQ(a2.rounds, 2);
    // The challenger's first round was dealt after the opponent's and is kept off the day's
    // board: its summary's day total leaves it out, as the server does. So for every round.
    EXPECT_EQ(a2.dayTotals.size(), 2u);
    expectServerDayTotals(b1);
    expectServerDayTotals(a2);
    EXPECT_EQ(a2.stripRounds, (std::set<std::string>{"1 / 3", "2 / 3"}));
    EXPECT_TRUE(has(a2.slots, "Waiting"));
    const Sitting b2 = sit(deviceB, plain);
    ASSERT_FALSE(b2.failed) << b2.failure;
    EXPECT_EQ(b2.rounds, 2);
    EXPECT_EQ(b2.stripRounds, (std::set<std::string>{"2 / 3", "3 / 3"}));
    EXPECT_EQ(roundsOf(b0.id).first, 3);
    EXPECT_EQ(undosOf(a0.id), 7 - a2.undoCost) << "nothing is settled before the last round";
    const Sitting a3 = sit(deviceA, plain);
    ASSERT_FALSE(a3.failed) << a3.failure;
    EXPECT_EQ(a3.rounds, 1);
    const int spent = a2.undoCost;
    const Sitting b3 = sit(deviceB, plain);
    ASSERT_FALSE(b3.failed) << b3.failure;
    EXPECT_EQ(b3.rounds, 0);
    expectServerDayTotals(b2);
    expectServerDayTotals(a3);

    // The result in both menus and in both undo counts.
    const auto [roundsA, totalA] = roundsOf(a0.id);
    const auto [roundsB, totalB] = roundsOf(b0.id);
    ASSERT_EQ(roundsA, 3);
    ASSERT_EQ(roundsB, 3);
    if (totalA == totalB) {
        EXPECT_TRUE(has(a3.slots, home::kTieLabel));
        EXPECT_TRUE(has(b3.slots, home::kTieLabel));
        EXPECT_EQ(undosOf(a0.id), 10 - spent) << "a tie gives both wagers back";
        EXPECT_EQ(undosOf(b0.id), 10);
    } else {
        const bool aWon = totalA > totalB;
        EXPECT_TRUE(has(a3.slots, aWon ? "WON" : "LOSE")) << totalA << " against " << totalB;
        EXPECT_TRUE(has(b3.slots, aWon ? "LOSE" : "WON"));
        EXPECT_EQ(undosOf(a0.id), (aWon ? 13 : 7) - spent) << "the winner takes both wagers";
        EXPECT_EQ(undosOf(b0.id), aWon ? 7 : 13);
    }
    EXPECT_GT(spent, 0) << "the challenger's rounds were meant to be rescued";

    // A round of the finished challenge, sent again from the device: the server refuses it, the
    // player reads why and is back on the menu; no round is added.
    EXPECT_TRUE(has(refusedRound(deviceA, id, "This challenge is not being played."),
                    totalA == totalB ? home::kTieLabel : totalA > totalB ? "WON" : "LOSE"));
    ASSERT_TRUE(app);
    scene::Automation& ui = app->automation();
    EXPECT_EQ(roundsOf(a0.id).first, 3);
    // PLAY on the menu is a plain round again (this device's first: the tutorial), without the
    // challenge or its strip.
    ASSERT_TRUE(waitFor([&] { return ui.findOptional(board::paths::MENU_PLAY) && ui.isActive(board::paths::MENU_PLAY); }, 30));
    ASSERT_TRUE(ui.tap(board::paths::MENU_PLAY));
    ASSERT_TRUE(waitFor(FirstRoundReady, 60));
    EXPECT_EQ(board::BoardControl::instance->challengeID(), std::nullopt);
    EXPECT_FALSE(ui.isActive(STRIP));
}

}  // namespace
}  // namespace zorvex::e2e
