#include <gtest/gtest.h>

#include <cstdlib>
#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/rules/board_rules.h"
#include "server/core/services.h"
#include "tests/server/social_server.h"

namespace zorvex::server {
namespace {

constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

class ChallengeTest : public SocialServerTest {
protected:
    struct Player {
        std::string key;
        std::int64_t id = 0;
    };
    Player player(const std::string& phone, std::int64_t undoCount) {
        Player p{signup(phone), 0};
        p.id = idOf(p.key);
        setUndos(p.id, undoCount);
        return p;
    }
    std::string request(const Player& from, const Player& to, std::int64_t wager) {
        return user({{"action", "challenge_request"}, {"userkey", from.key}, {"opponent_id", std::to_string(to.id)},
                     {"undo_wager", std::to_string(wager)}})
            .body;
    }
    std::string answer(const char* action, const Player& p, const std::string& challengeId) {
        return user({{"action", action}, {"userkey", p.key}, {"challenge_id", challengeId}}).body;
    }
    // The round games `p` has started in the challenge.
    std::int64_t started(const Player& p, const std::string& id) {
        std::int64_t n = 0;
        server_->storage().read([&](StoreTx& tx) {
            n = tx.scalar("SELECT COUNT(*) FROM games WHERE user_id = ? AND challenge_id = ?", {p.id, std::stoll(id)});
        });
        return n;
    }
    json newRound(const Player& p, const std::string& id, const std::string& requestKey = "") {
        Fields f{{"action", "newgame"}, {"user_key", p.key}, {"challenge_id", id}};
        if (!requestKey.empty()) f.emplace_back("request_key", requestKey);
        return http_->post("actions/game.php", f).doc();
    }
    json challengeOf(const Player& p, const std::string& id) {
        const json list = user({{"action", "challenges"}, {"user_key", p.key}}).doc().getArray("active");
        for (std::size_t i = 0; i < list.length(); ++i) {
            if (list.value(i).getString("id") == id) return list.value(i);
        }
        return json();
    }

    // How a round's numbers are placed: in the legal slot nearest to where the value would sit on
    // an even spread, or in the middle one of the legal slots.
    enum class Placing { Spread, Middle };

    // Plays one round of the challenge to its end. Returns the numbers dealt.
    std::vector<int> playRound(const Player& p, const std::string& challengeId, Placing placing = Placing::Spread,
                               const std::string& requestKey = "") {
        std::vector<std::pair<std::string, std::string>> fields{
            {"action", "newgame"}, {"user_key", p.key}, {"challenge_id", challengeId}};
        if (!requestKey.empty()) fields.emplace_back("request_key", requestKey);
        const json start = http_->post("actions/game.php", fields).doc();
        const json data = start.getObject("data");
        EXPECT_TRUE(data.has("gameId")) << start.stringify();
        const std::string gameId = std::to_string(static_cast<std::int64_t>(data.getNumber("gameId")));
        int value = static_cast<int>(data.getNumber("value"));
        std::vector<int> dealt{value};
        rules::Board board{};
        for (int step = 0; step < 200; ++step) {
            std::array<int, rules::SLOT_COUNT> legal{};
            const int n = rules::legalSlots(board, value, legal);
            EXPECT_GT(n, 0) << "a number the server dealt without a status must fit";
            if (n == 0) break;
            const int ideal = (value - 1) * rules::SLOT_COUNT / rules::MAXVAL;
            int best = legal[0];
            for (int i = 0; i < n; ++i) {
                if (std::abs(legal[i] - ideal) < std::abs(best - ideal)) best = legal[i];
            }
            if (placing == Placing::Middle) best = legal[n / 2];
            board[static_cast<std::size_t>(best)] = value;
            const json reply = http_->post("actions/game.php", {{"action", "getnumber"}, {"user_key", p.key},
                                                                {"game_id", gameId}, {"tile", std::to_string(best + 1)}})
                                   .doc();
            const json d = reply.getObject("data");
            EXPECT_TRUE(reply.has("data")) << reply.stringify();
            if (!reply.has("data") || d.has("status")) break;
            value = static_cast<int>(d.getNumber("value"));
            dealt.push_back(value);
        }
        return dealt;
    }
};

TEST_F(ChallengeTest, ThreeRoundsEachWithTheSameNumbersAndTheWagersSettled) {
    const Player a = player("2125550101", 10);
    const Player b = player("2125550102", 10);
    const std::string id = request(a, b, 4);
    ASSERT_NE(id, "0");
    EXPECT_EQ(undos(a.id), 6) << "the challenger's wager is held at once";
    EXPECT_EQ(challengeOf(b, id).getString("status"), "REQUESTED");
    const json accepted = json::JSONParse(answer("challenge_accept", b, id));
    EXPECT_EQ(accepted.getString("id"), id);
    EXPECT_EQ(undos(b.id), 6);

    // The two place their numbers differently: what is dealt must not depend on the moves.
    std::vector<std::vector<int>> dealtA, dealtB;
    for (int round = 0; round < 3; ++round) {
        dealtA.push_back(playRound(a, id, Placing::Spread));
        dealtB.push_back(playRound(b, id, Placing::Middle));
    }
    for (int round = 0; round < 3; ++round) {
        const std::size_t common = std::min(dealtA[round].size(), dealtB[round].size());
        ASSERT_GE(common, 2u);
        EXPECT_EQ(std::vector<int>(dealtA[round].begin(), dealtA[round].begin() + static_cast<long>(common)),
                  std::vector<int>(dealtB[round].begin(), dealtB[round].begin() + static_cast<long>(common)))
            << "round " << round + 1 << " deals both players the same numbers";
    }
    EXPECT_NE(dealtA[0], dealtA[1]) << "each round has numbers of its own";

    // A fourth round is refused.
    const json fourth =
        http_->post("actions/game.php", {{"action", "newgame"}, {"user_key", a.key}, {"challenge_id", id}}).doc();
    EXPECT_FALSE(fourth.has("data"));

    const json c = challengeOf(a, id);
    const json rounds = c.getArray("rounds");
    ASSERT_EQ(rounds.length(), 6u);
    std::int64_t totalA = 0, totalB = 0;
    for (std::size_t i = 0; i < rounds.length(); ++i) {
        const json r = rounds.value(i);
        const std::int64_t score = std::stoll(r.getString("score"));
        EXPECT_GT(score, 0);
        (static_cast<std::int64_t>(r.getNumber("user_id")) == a.id ? totalA : totalB) += score;
    }
    if (totalA == totalB) {
        EXPECT_EQ(undos(a.id), 10);
        EXPECT_EQ(undos(b.id), 10);
        EXPECT_EQ(c.getString("winner_id"), "");
    } else {
        const Player& winner = totalA > totalB ? a : b;
        const Player& loser = totalA > totalB ? b : a;
        EXPECT_EQ(undos(winner.id), 14) << "the winner takes both wagers";
        EXPECT_EQ(undos(loser.id), 6);
        EXPECT_EQ(c.getString("winner_id"), std::to_string(winner.id));
    }
    const json record = user({{"action", "userinfo"}, {"user_key", b.key}}).doc();
    EXPECT_EQ(record.getString("challenges_played"), "1");
}

// The last round settles the challenge as it ends, lost or won: an undo of it afterwards is
// refused before it is charged, while a lost round of a challenge still in play can be undone.
TEST_F(ChallengeTest, AnUndoAfterTheLastRoundSettledIsRefusedUncharged) {
    const Player a = player("2125550121", 10);
    const Player b = player("2125550122", 10);
    const std::string id = request(a, b, 2);
    ASSERT_NE(answer("challenge_accept", b, id), "null");
    const auto lastGame = [&](const Player& p) {
        std::pair<std::int64_t, std::string> g;
        server_->storage().read([&](StoreTx& tx) {
            const auto row = tx.one("SELECT id, state FROM games WHERE user_id = ? AND challenge_id = ? ORDER BY id DESC LIMIT 1",
                                    {p.id, std::stoll(id)});
            if (row) g = {row->i64(0), row->text(1)};
        });
        return g;
    };
    const auto undo = [&](const Player& p, std::int64_t game) {
        return http_->post("actions/game.php", {{"action", "undo"}, {"user_key", p.key}, {"game_id", std::to_string(game)}})
            .doc();
    };
    playRound(a, id);
    playRound(b, id);
    // A lost round while the challenge is in play: the undo is sold and reopens it.
    auto [first, firstState] = lastGame(b);
    if (firstState == "L") {
        const int before = undos(b.id);
        EXPECT_TRUE(undo(b, first).has("data"));
        EXPECT_EQ(undos(b.id), before - 1);
        playRound(b, id);  // the reopened round is abandoned for the next one, as a player may
    }
    // The rest turn by turn: whoever has started fewer rounds plays next.
    while (challengeOf(a, id).getString("status") == "ACTIVE") {
        const auto played = challengeOf(a, id).getArray("rounds").length();
        playRound(started(a, id) < 3 && started(a, id) <= started(b, id) ? a : b, id);
        if (challengeOf(a, id).getArray("rounds").length() == played) break;  // no round was made
    }
    const json settled = challengeOf(a, id);
    ASSERT_EQ(settled.getString("status"), "FINISHED") << settled.stringify();
    const auto [last, lastState] = lastGame(b);
    ASSERT_EQ(lastState, "L") << "the scripted placing loses its rounds";
    const int before = undos(b.id);
    const json refused = undo(b, last);
    EXPECT_FALSE(refused.has("data")) << refused.stringify();
    EXPECT_EQ(undos(b.id), before) << "nothing is charged for an undo that cannot change the result";
    EXPECT_EQ(lastGame(b).second, "L") << "the round stays over";
    EXPECT_EQ(challengeOf(a, id).getString("winner_id"), settled.getString("winner_id"));
}

TEST_F(ChallengeTest, EqualTotalsGiveBothWagersBack) {
    const Player a = player("2125550111", 5);
    const Player b = player("2125550112", 5);
    const std::string id = request(a, b, 3);
    ASSERT_NE(answer("challenge_accept", b, id), "null");
    // Three rounds each, turn by turn, each ended with the points the game engine reports.
    const int points[] = {40, 30, 25, 30, 35, 40};  // a, b, a, b, a, b: 100 each
    Services& s = server_->services();
    for (std::size_t i = 0; i < 6; ++i) {
        const Player& p = i % 2 == 0 ? a : b;
        const json g = newRound(p, id);
        ASSERT_TRUE(g.has("data")) << g.stringify();
        const auto game = static_cast<std::int64_t>(g.getObject("data").getNumber("gameId"));
        if (i == 5) {
            EXPECT_EQ(undos(a.id), 2) << "nothing is settled before the last round ends";
        }
        server_->storage().write(
            [&](StoreTx& tx) { s.challengeRoundEnded(tx, game, p.id, std::stoll(id), points[i]); });
    }
    EXPECT_EQ(undos(a.id), 5);
    EXPECT_EQ(undos(b.id), 5);
    EXPECT_EQ(challengeOf(a, id).getString("winner_id"), "");
}

TEST_F(ChallengeTest, ARoundLeftBeforeItsFirstPlacementCountsAsZeroAndTheChallengeEnds) {
    const Player a = player("2125550151", 5);
    const Player b = player("2125550152", 5);
    const std::string id = request(a, b, 2);
    ASSERT_NE(answer("challenge_accept", b, id), "null");
    for (int round = 0; round < 2; ++round) {
        playRound(a, id);
        playRound(b, id);
    }
    playRound(a, id);
    // The opponent starts the third round and leaves it for a game of their own at once.
    ASSERT_TRUE(http_->post("actions/game.php", {{"action", "newgame"}, {"user_key", b.key}, {"challenge_id", id}})
                    .doc()
                    .has("data"));
    ASSERT_TRUE(http_->post("actions/game.php", {{"action", "newgame"}, {"user_key", b.key}}).doc().has("data"));
    EXPECT_FALSE(http_->post("actions/game.php", {{"action", "newgame"}, {"user_key", b.key}, {"challenge_id", id}})
                     .doc()
                     .has("data"))
        << "every round of the challenge was started";
    server_->tick();
    const json c = challengeOf(a, id);
    EXPECT_EQ(c.getString("status"), "FINISHED");
    const json rounds = c.getArray("rounds");
    ASSERT_EQ(rounds.length(), 6u);
    std::int64_t totalA = 0, totalB = 0;
    for (std::size_t i = 0; i < rounds.length(); ++i) {
        const json r = rounds.value(i);
        (static_cast<std::int64_t>(r.getNumber("user_id")) == a.id ? totalA : totalB) += std::stoll(r.getString("score"));
    }
    if (totalA == totalB) {
        EXPECT_EQ(undos(a.id), 5);
        EXPECT_EQ(undos(b.id), 5);
    } else {
        const Player& winner = totalA > totalB ? a : b;
        EXPECT_EQ(c.getString("winner_id"), std::to_string(winner.id));
        EXPECT_EQ(undos(winner.id), 7) << "the winner takes both wagers";
        EXPECT_EQ(undos(a.id) + undos(b.id), 10);
    }
}

TEST_F(ChallengeTest, RequestsAndAnswersThatCannotBeMade) {
    const Player a = player("2125550121", 3);
    const Player b = player("2125550122", 1);
    EXPECT_EQ(request(a, b, 4), "0") << "more than the challenger holds";
    EXPECT_EQ(request(a, a, 1), "0") << "oneself";
    EXPECT_EQ(user({{"action", "challenge_request"}, {"userkey", a.key}, {"opponent_id", "999999"}, {"undo_wager", "1"}}).body,
              "0");
    EXPECT_EQ(undos(a.id), 3);

    const std::string id = request(a, b, 2);
    ASSERT_NE(id, "0");
    EXPECT_EQ(answer("challenge_accept", a, id), "null") << "only the opponent answers";
    EXPECT_EQ(answer("challenge_accept", b, id), "null") << "the opponent cannot cover the wager";
    EXPECT_EQ(undos(b.id), 1);
    EXPECT_EQ(challengeOf(b, id).getString("status"), "REQUESTED");
    const json game =
        http_->post("actions/game.php", {{"action", "newgame"}, {"user_key", a.key}, {"challenge_id", id}}).doc();
    EXPECT_FALSE(game.has("data")) << "no round before the challenge is accepted";
}

TEST_F(ChallengeTest, DeclineReturnsTheWagerOnce) {
    const Player a = player("2125550131", 5);
    const Player b = player("2125550132", 5);
    const std::string id = request(a, b, 2);
    EXPECT_EQ(undos(a.id), 3);
    const json declined = json::JSONParse(answer("challenge_decline", b, id));
    EXPECT_EQ(declined.getString("id"), id);
    EXPECT_EQ(undos(a.id), 5);
    EXPECT_EQ(answer("challenge_decline", b, id), "null");
    EXPECT_EQ(answer("challenge_accept", b, id), "null");
    EXPECT_EQ(undos(a.id), 5);
    EXPECT_EQ(undos(b.id), 5);
    EXPECT_EQ(challengeOf(a, id).getString("status"), "DECLINED");
    EXPECT_EQ(challengeOf(a, id).getString("reason"), "") << "declined, not expired";
}

TEST_F(ChallengeTest, UnansweredRequestExpiresAfterSevenDays) {
    const Player a = player("2125550141", 5);
    const Player b = player("2125550142", 5);
    const std::string early = request(a, b, 1);
    clock_->advance(kDayMs);
    const std::string late = request(a, b, 2);
    EXPECT_EQ(undos(a.id), 2);
    clock_->advance(6 * kDayMs - 1);
    server_->tick();
    EXPECT_EQ(undos(a.id), 2) << "not yet seven days";
    clock_->advance(1);
    // Seven days after the first request, the server's periodic work voids it and gives its
    // wager back; the second still stands.
    server_->tick();
    EXPECT_EQ(undos(a.id), 3);
    EXPECT_EQ(answer("challenge_accept", b, early), "null");
    EXPECT_EQ(undos(a.id), 3);
    for (const Player* p : {&a, &b}) {
        const json shown = challengeOf(*p, early);
        EXPECT_EQ(shown.getString("status"), "DECLINED") << "a status every client knows";
        EXPECT_EQ(shown.getString("reason"), "EXPIRED") << "both players are told why";
        EXPECT_EQ(challengeOf(*p, late).getString("reason"), "");
    }
    EXPECT_NE(answer("challenge_accept", b, late), "null");
    EXPECT_EQ(undos(b.id), 3);
}

// ---- what a cheating player tries, straight against the API ---------------------------------

TEST_F(ChallengeTest, WagersTheClientWouldNeverSendAreRefusedWithoutTouchingTheBalance) {
    const Player a = player("2125550201", 3);
    const Player b = player("2125550202", 10);
    const struct {
        const char* wager;
        const char* what;
    } bad[] = {
        {"4", "more than the challenger holds"},
        {"0", "nothing"},
        {"-2", "a negative wager would pay the challenger"},
        {"abc", "not a number"},
        {"1.5", "not a whole number"},
        {"", "missing"},
        {"99999999999999999999", "beyond any integer"},
    };
    for (const auto& c : bad) {
        EXPECT_EQ(user({{"action", "challenge_request"}, {"userkey", a.key}, {"opponent_id", std::to_string(b.id)},
                        {"undo_wager", c.wager}})
                      .body,
                  "0")
            << c.what;
        EXPECT_EQ(undos(a.id), 3) << c.what;
    }
    // Held wagers count: two requests cannot spend the same undos.
    ASSERT_NE(request(a, b, 2), "0");
    EXPECT_EQ(request(a, b, 2), "0") << "only 1 left after the first wager is held";
    EXPECT_EQ(undos(a.id), 1);
    std::int64_t made = -1;
    server_->storage().read([&](StoreTx& tx) { made = tx.scalar("SELECT COUNT(*) FROM challenges"); });
    EXPECT_EQ(made, 1) << "no refused request leaves a challenge behind";
}

TEST_F(ChallengeTest, OnlyTheOpponentAnswersAndOnlyOnce) {
    const Player a = player("2125550211", 5);
    const Player b = player("2125550212", 5);
    const Player c = player("2125550213", 5);
    const std::string id = request(a, b, 2);
    ASSERT_NE(id, "0");
    // The challenger answering their own request, or a third player answering it.
    for (const Player* p : {&a, &c}) {
        for (const char* action : {"challenge_accept", "challenge_decline"}) {
            EXPECT_EQ(answer(action, *p, id), "null") << action << " by " << (p == &a ? "the challenger" : "a stranger");
        }
    }
    EXPECT_EQ(undos(a.id), 3);
    EXPECT_EQ(undos(c.id), 5);
    EXPECT_EQ(challengeOf(b, id).getString("status"), "REQUESTED");

    // A replayed acceptance: the wager is taken once.
    ASSERT_NE(answer("challenge_accept", b, id), "null");
    EXPECT_EQ(answer("challenge_accept", b, id), "null");
    EXPECT_EQ(undos(b.id), 3);
    // Declining what was accepted would hand the challenger's wager back in the middle of play.
    EXPECT_EQ(answer("challenge_decline", b, id), "null");
    EXPECT_EQ(undos(a.id), 3);
    EXPECT_EQ(undos(b.id), 3);
    EXPECT_EQ(challengeOf(a, id).getString("status"), "ACTIVE");
}

TEST_F(ChallengeTest, AcceptancesSentAtOnceTakeTheWagerOnce) {
    const Player a = player("2125550221", 5);
    const Player b = player("2125550222", 5);
    const std::string id = request(a, b, 3);
    ASSERT_NE(id, "0");
    std::atomic<int> accepted{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < 6; ++i) {
        senders.emplace_back([&] {
            HttpClient client(server_->baseUrl());
            const Reply r = client.post("actions/user.php",
                                        {{"action", "challenge_accept"}, {"userkey", b.key}, {"challenge_id", id}});
            if (r.body != "null" && json::JSONParse(r.body).getString("id") == id) ++accepted;
        });
    }
    for (auto& t : senders) t.join();
    EXPECT_EQ(accepted.load(), 1);
    EXPECT_EQ(undos(b.id), 2);
    EXPECT_EQ(undos(a.id), 2);
}

TEST_F(ChallengeTest, AnExpiredRequestCannotBeAnsweredEvenBeforeTheServerSweeps) {
    const Player a = player("2125550231", 4);
    const Player b = player("2125550232", 4);
    const std::string accepted = request(a, b, 2);
    const std::string declined = request(a, b, 1);
    ASSERT_NE(accepted, "0");
    ASSERT_NE(declined, "0");
    EXPECT_EQ(undos(a.id), 1);
    // Seven days on, with no periodic work run in between: the answers themselves find the
    // requests expired, and each wager comes back once.
    clock_->advance(7 * kDayMs);
    EXPECT_EQ(answer("challenge_accept", b, accepted), "null");
    EXPECT_EQ(answer("challenge_decline", b, declined), "null");
    server_->tick();
    EXPECT_EQ(answer("challenge_decline", b, accepted), "null");
    EXPECT_EQ(undos(a.id), 4);
    EXPECT_EQ(undos(b.id), 4);
    EXPECT_FALSE(http_->post("actions/game.php", {{"action", "newgame"}, {"user_key", a.key}, {"challenge_id", accepted}})
                     .doc()
                     .has("data"))
        << "no round of an expired challenge";
    for (const std::string& id : {accepted, declined}) EXPECT_EQ(challengeOf(b, id).getString("reason"), "EXPIRED");
}

// A new-game request sent again (its answer lost, or replayed on purpose) never makes a second
// round: while the round's first number waits it is that round again, once the round is under
// way or over it is refused, and only a request of its own starts the next round.
TEST_F(ChallengeTest, AReplayedRoundRequestGivesNoSecondRound) {
    const Player a = player("2125550161", 5);
    const Player b = player("2125550162", 5);
    const std::string id = request(a, b, 1);
    ASSERT_NE(answer("challenge_accept", b, id), "null");
    const Fields replay{{"action", "newgame"}, {"user_key", a.key}, {"challenge_id", id}, {"request_key", "round-one"}};
    const json first = http_->post("actions/game.php", replay).doc();
    const json again = http_->post("actions/game.php", replay).doc();
    ASSERT_TRUE(again.has("data")) << again.stringify();
    EXPECT_EQ(again.getObject("data").getNumber("gameId"), first.getObject("data").getNumber("gameId"))
        << "the same round while its first number waits";
    // The same request names that round and is played to its end.
    const std::vector<int> dealt = playRound(a, id, Placing::Spread, "round-one");
    EXPECT_EQ(dealt.front(), static_cast<int>(first.getObject("data").getNumber("value")));
    const json late = http_->post("actions/game.php", replay).doc();
    EXPECT_FALSE(late.has("data")) << "a round already played is not dealt again";
    const auto rounds = [&] { return challengeOf(a, id).getArray("rounds"); };
    server_->tick();
    std::size_t mine = 0;
    for (std::size_t i = 0; i < rounds().length(); ++i)
        if (static_cast<std::int64_t>(rounds().value(i).getNumber("user_id")) == a.id) ++mine;
    EXPECT_EQ(mine, 1u);
    // The next round is a request of its own, with the next round's numbers (once the opponent
    // has played theirs).
    playRound(b, id);
    const std::vector<int> second = playRound(a, id, Placing::Spread, "round-two");
    EXPECT_NE(second, dealt);
}

// ---- turns ------------------------------------------------------------------------------------

constexpr const char* kNotYourTurn =
    "It is your opponent's turn in this challenge. You can play your next round once they have played theirs.";

// Whether a player may start a round, by the rounds each side has played: at most as many as the
// other side, and fewer than three. The first round is open to both players at once.
TEST_F(ChallengeTest, TheServerStartsOnlyTheRoundsTheTurnAllows) {
    const struct {
        int mine, theirs;
        bool meChallenger;
        const char* refusal;  // null: allowed
    } cases[] = {
        {0, 0, true, nullptr},   {0, 0, false, nullptr}, {1, 0, true, kNotYourTurn}, {1, 0, false, kNotYourTurn},
        {0, 1, true, nullptr},   {1, 1, false, nullptr}, {2, 1, true, kNotYourTurn}, {1, 2, false, nullptr},
        {2, 2, true, nullptr},   {2, 3, false, nullptr},
        {3, 2, true, "You have played every round of this challenge."},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mine " << c.mine << ", theirs " << c.theirs
                                        << (c.meChallenger ? ", the challenger" : ", the opponent"));
        const Player a = player("21255503" + std::to_string(10 + 2 * n), 5);
        const Player b = player("21255503" + std::to_string(11 + 2 * n), 5);
        ++n;
        const std::string id = request(a, b, 1);
        ASSERT_NE(answer("challenge_accept", b, id), "null");
        const Player& me = c.meChallenger ? a : b;
        const Player& them = c.meChallenger ? b : a;
        // Played in an order the turn allows.
        int mine = 0, theirs = 0;
        while (mine < c.mine || theirs < c.theirs) {
            if (mine < c.mine && mine <= theirs) {
                playRound(me, id);
                ++mine;
            } else {
                ASSERT_LE(theirs, mine);
                playRound(them, id);
                ++theirs;
            }
        }
        const std::int64_t before = started(me, id);
        const json r = newRound(me, id);
        if (!c.refusal) {
            EXPECT_TRUE(r.has("data")) << r.stringify();
            EXPECT_EQ(started(me, id), before + 1);
        } else {
            EXPECT_FALSE(r.has("data"));
            EXPECT_EQ(r.getString("message"), c.refusal) << r.stringify();
            EXPECT_EQ(started(me, id), before) << "a refused round leaves no game behind";
        }
    }
}

// A script starting a round several times at once, or again after it was dealt, gets one round;
// the round it got stays its own to play, and to close by starting the next round in turn.
TEST_F(ChallengeTest, RoundStartsAtOnceOrAgainNeverOvertakeTheTurn) {
    // Every round opens on 500 and goes on with 390, so a round whose first number sits in the
    // middle slot always goes on.
    server_->services().drawNumber = [](const std::string&, std::int64_t index) {
        return index == 0 ? 500 : 1 + static_cast<int>((index * 389) % 1000);
    };
    const Player a = player("2125550401", 5);
    const Player b = player("2125550402", 5);
    const std::string id = request(a, b, 1);
    ASSERT_NE(answer("challenge_accept", b, id), "null");
    playRound(a, id);
    playRound(b, id);

    std::mutex m;
    std::vector<json> answers;
    std::vector<std::thread> senders;
    for (int i = 0; i < 6; ++i) {
        senders.emplace_back([&, i] {
            HttpClient client(server_->baseUrl());
            const json r = client.post("actions/game.php", {{"action", "newgame"}, {"user_key", a.key}, {"challenge_id", id},
                                                            {"request_key", "start-" + std::to_string(i)}})
                               .doc();
            const std::lock_guard<std::mutex> lock(m);
            answers.push_back(r);
        });
    }
    for (auto& t : senders) t.join();
    std::string gameId;
    int value = 0;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        if (answers[i].has("data")) {
            EXPECT_TRUE(gameId.empty()) << "a second round: " << answers[i].stringify();
            gameId = std::to_string(static_cast<std::int64_t>(answers[i].getObject("data").getNumber("gameId")));
            value = static_cast<int>(answers[i].getObject("data").getNumber("value"));
        } else {
            EXPECT_EQ(answers[i].getString("message"), kNotYourTurn) << answers[i].stringify();
        }
    }
    ASSERT_FALSE(gameId.empty()) << "one of them starts the round";
    EXPECT_EQ(started(a, id), 2);

    // The round is played on: its first number placed, it is left open, and a further start is
    // refused without closing it.
    ASSERT_EQ(value, 500);
    const json placed = http_->post("actions/game.php", {{"action", "getnumber"}, {"user_key", a.key}, {"game_id", gameId},
                                                         {"tile", std::to_string(rules::SLOT_COUNT / 2 + 1)}})
                            .doc();
    ASSERT_TRUE(placed.has("data")) << placed.stringify();
    ASSERT_FALSE(placed.getObject("data").has("status")) << placed.stringify();
    EXPECT_EQ(newRound(a, id, "start-again").getString("message"), kNotYourTurn);
    std::string state;
    server_->storage().read([&](StoreTx& tx) {
        state = tx.one("SELECT state FROM games WHERE id = ?", {std::stoll(gameId)})->text(0);
    });
    EXPECT_EQ(state, "P") << "the open round is still the player's to play";
    EXPECT_EQ(challengeOf(a, id).getArray("rounds").length(), 2u) << "and nothing of it was recorded";

    // Once the opponent has played their second round, the next start closes the open one with
    // its tile and deals the third.
    playRound(b, id);
    const json third = newRound(a, id);
    ASSERT_TRUE(third.has("data")) << third.stringify();
    const json rounds = challengeOf(a, id).getArray("rounds");
    std::int64_t mine = 0;
    for (std::size_t i = 0; i < rounds.length(); ++i)
        if (static_cast<std::int64_t>(rounds.value(i).getNumber("user_id")) == a.id) {
            ++mine;
            EXPECT_GT(std::stoll(rounds.value(i).getString("score")), 0);
        }
    EXPECT_EQ(mine, 2);
}

// ---- expiry -----------------------------------------------------------------------------------

// A request past its seven days reads as expired only with its wager back: through the user
// record before any periodic pass, and exactly once however many requests and passes race for it.
TEST_F(ChallengeTest, AnExpiryIsShownOnlyWithItsRefundAndRefundedOnce) {
    const Player a = player("2125550411", 5);
    const Player b = player("2125550412", 5);
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(request(a, b, 1));
    ASSERT_EQ(undos(a.id), 2);
    clock_->advance(7 * kDayMs);

    // The record counts the undos that came back beside every request it shows expired.
    const auto shownExpired = [&](const json& record) {
        int n = 0;
        const json active = record.getObject("challenges").getArray("active");
        for (std::size_t i = 0; i < active.length(); ++i) {
            const json c = active.value(i);
            if (c.getString("reason") == "EXPIRED") {
                EXPECT_EQ(c.getString("status"), "DECLINED");
                ++n;
            }
        }
        return n;
    };
    std::mutex m;
    std::vector<json> records;
    std::vector<std::thread> readers;
    for (int i = 0; i < 6; ++i) {
        readers.emplace_back([&, i] {
            HttpClient client(server_->baseUrl());
            const Player& p = i % 3 == 2 ? b : a;
            const std::string action = i == 5 ? "challenges" : "userinfo";
            const json r = client.post("actions/user.php", {{"action", action}, {"user_key", p.key}}).doc();
            const std::lock_guard<std::mutex> lock(m);
            if (&p == &a && action == "userinfo") records.push_back(r);
        });
    }
    server_->tick();
    for (auto& t : readers) t.join();
    ASSERT_EQ(records.size(), 4u);
    for (const json& r : records) {
        EXPECT_EQ(shownExpired(r), 3) << "the record's own read finds every expiry made";
        EXPECT_EQ(r.getNumber("undo_buttons"), 5) << "and every wager back";
    }
    EXPECT_EQ(undos(a.id), 5);
    server_->tick();
    const json after = user({{"action", "userinfo"}, {"user_key", b.key}}).doc();
    EXPECT_EQ(shownExpired(after), 3);
    EXPECT_EQ(undos(a.id), 5) << "the periodic pass afterwards refunds nothing more";
    EXPECT_EQ(undos(b.id), 5);
}

// The first sight of an expiry is the user record, before any periodic pass.
TEST_F(ChallengeTest, TheUserRecordShowsAnExpiryWithTheRefundedUndos) {
    const Player a = player("2125550421", 4);
    const Player b = player("2125550422", 4);
    const std::string id = request(a, b, 3);
    ASSERT_NE(id, "0");
    clock_->advance(7 * kDayMs - 1);
    json record = user({{"action", "userinfo"}, {"user_key", a.key}}).doc();
    EXPECT_EQ(record.getNumber("undo_buttons"), 1);
    EXPECT_EQ(record.getObject("challenges").getArray("active").value(0).getString("status"), "REQUESTED");
    clock_->advance(1);
    record = user({{"action", "userinfo"}, {"user_key", a.key}}).doc();
    const json shown = record.getObject("challenges").getArray("active").value(0);
    EXPECT_EQ(shown.getString("status"), "DECLINED");
    EXPECT_EQ(shown.getString("reason"), "EXPIRED");
    EXPECT_EQ(record.getNumber("undo_buttons"), 4);
    server_->tick();
    EXPECT_EQ(undos(a.id), 4);
}

}  // namespace
}  // namespace zorvex::server
