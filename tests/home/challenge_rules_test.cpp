// The challenge row's rules: the state table of a slot from either side, the display order, the
// wager steps and balance check, and the slots' pop-in.
#include "home/challenges/challenge_rules.h"

#include <gtest/gtest.h>

namespace zorvex::home {
namespace {

constexpr std::int32_t kChallenger = 11;
constexpr std::int32_t kOpponent = 22;

// A challenge between 11 and 22 whose rounds score the given points, in play order per player.
ChallengeActivePayload challenge(std::string status, std::vector<int> challengerScores = {},
                                 std::vector<int> opponentScores = {}, std::string id = "c") {
    ChallengeActivePayload c;
    c.id = std::move(id);
    c.status = std::move(status);
    c.challenger_id = kChallenger;
    c.opponent_id = kOpponent;
    c.undo_wager = "3";
    for (int s : challengerScores) c.rounds.push_back({"r", "", kChallenger, std::to_string(s)});
    for (int s : opponentScores) c.rounds.push_back({"r", "", kOpponent, std::to_string(s)});
    return c;
}

// A challenge the server finished for `winner`, as it sends it.
ChallengeActivePayload settled(std::vector<int> challengerScores, std::vector<int> opponentScores, std::int32_t winner) {
    ChallengeActivePayload c = challenge("FINISHED", std::move(challengerScores), std::move(opponentScores));
    c.winner_id = std::to_string(winner);
    return c;
}

// A request nobody accepted in time, as the server sends it.
ChallengeActivePayload expired() {
    ChallengeActivePayload c = challenge("DECLINED");
    c.reason = "EXPIRED";
    c.challenger.emplace();
    c.challenger->username = "Ann";
    c.opponent.emplace();
    c.opponent->username = "Bob";
    return c;
}

TEST(ChallengeSlotState, FollowsTheTableFromEitherSide) {
    const SlotColours k;
    struct Case {
        ChallengeActivePayload c;
        std::int32_t me;
        const char* label;
        scene::Color frame;
        float alpha;
    };
    const Case cases[] = {
        {challenge("REQUESTED"), kChallenger, "Requested", k.waitingColor, 0.7f},
        {challenge("REQUESTED"), kOpponent, "NEW", k.waitingColor, 1},
        {challenge("DECLINED"), kOpponent, "Declined", k.waitingColor, 0.7f},
        {expired(), kChallenger, "Expired", k.waitingColor, 0.7f},
        {expired(), kOpponent, "Expired", k.waitingColor, 0.7f},
        {challenge("ACTIVE"), kOpponent, "Your Turn", k.selectedColor, 1},
        {challenge("ACTIVE", {500}), kChallenger, "Waiting", k.selectedColor, 1},  // one round ahead
        {challenge("ACTIVE", {500}), kOpponent, "Your Turn", k.selectedColor, 1},
        {challenge("ACTIVE", {5, 5, 5}, {9}), kChallenger, "Waiting", k.selectedColor, 1},  // all three played
        {challenge("ACTIVE", {5, 5}, {9, 9}), kOpponent, "Your Turn", k.selectedColor, 1},
        {challenge("ACTIVE", {100, 100, 100}, {50, 50, 50}), kChallenger, "WON", k.wonColor, 1},
        {challenge("ACTIVE", {100, 100, 100}, {50, 50, 50}), kOpponent, "LOSE", k.loseColor, 1},
        {challenge("ACTIVE", {10, 20, 30}, {30, 20, 10}), kOpponent, "Waiting", k.selectedColor, 1},  // a tie
        // The server settled the tie: finished, no winner, the wagers back.
        {challenge("FINISHED", {10, 20, 30}, {30, 20, 10}), kOpponent, "TIE", k.tieColor, 1},
        {challenge("FINISHED", {10, 20, 30}, {30, 20, 10}), kChallenger, "TIE", k.tieColor, 1},
        // An unknown status is a challenge in play.
        {challenge("FINISHED", {100, 100, 100}, {50, 50, 50}), kOpponent, "LOSE", k.loseColor, 1},
        // Settled by the server with a round given up at 0 (not counted as played): its winner
        // decides, not the round counts.
        {settled({100, 0, 100}, {50, 50, 50}, kChallenger), kChallenger, "WON", k.wonColor, 1},
        {settled({100, 0, 100}, {50, 50, 50}, kChallenger), kOpponent, "LOSE", k.loseColor, 1},
        {settled({10, 10, 10}, {0, 40, 0}, kOpponent), kOpponent, "WON", k.wonColor, 1},
        {settled({10, 10, 10}, {0, 40, 0}, kOpponent), kChallenger, "LOSE", k.loseColor, 1},
    };
    for (const Case& c : cases) {
        const SlotState s = SlotStateFor(c.c, c.me, k);
        SCOPED_TRACE(std::string(c.label) + " for " + std::to_string(c.me));
        EXPECT_EQ(s.label, c.label);
        EXPECT_EQ(s.frame, c.frame);
        EXPECT_FLOAT_EQ(s.alpha, c.alpha);
        const bool waitingText = c.c.status == "REQUESTED" || c.c.status == "DECLINED";
        // Finished challenges have label colours of their own, for contrast on their frames.
        const scene::Color finished = s.label == "LOSE" ? k.loseLabel : s.label == "TIE" ? k.tieLabel : k.wonLabel;
        EXPECT_EQ(s.text, waitingText ? k.waitingLabel : s.label == "LOSE" || s.label == "WON" || s.label == "TIE" ? finished : k.selectedLabel);
    }
}

TEST(ChallengeSlotState, AnExpiredChallengeTellsEachSideWhatHappened) {
    EXPECT_EQ(ExpiredMessage(expired(), kChallenger),
              "Your challenge to Bob expired before it was accepted.\nYour 3 Undos came back to you.");
    EXPECT_EQ(ExpiredMessage(expired(), kOpponent),
              "The challenge from Ann expired before it was accepted.\nIt can no longer be played.");
    ChallengeActivePayload one = expired();
    one.undo_wager = "1";
    EXPECT_NE(ExpiredMessage(one, kChallenger).find("Your 1 Undo came back"), std::string::npos);
    EXPECT_FALSE(IsExpired(challenge("DECLINED"))) << "a decline by the opponent";
    // A declined or expired challenge is finished business: it sorts with the finished ones.
    EXPECT_EQ(ChallengePriority(expired()), 1);
}

TEST(ChallengeSlotState, OnlyATieTheServerSettledIsFinished) {
    ChallengeActivePayload tie = challenge("FINISHED", {10, 20, 30}, {30, 20, 10});
    tie.opponent.emplace();
    tie.opponent->username = "Bob";
    EXPECT_TRUE(IsSettledTie(tie));
    EXPECT_EQ(TieMessage(tie, kChallenger),
              "Your challenge with Bob ended in a tie, 60 to 60.\nBoth wagers came back: your 3 Undos are yours again.");
    EXPECT_EQ(ChallengePriority(tie), 1) << "finished business sorts last";
    ChallengeActivePayload won = tie;
    won.winner_id = "11";  // a record that names a winner is not a tie, whatever the totals say
    EXPECT_FALSE(IsSettledTie(won));
    EXPECT_FALSE(IsSettledTie(challenge("ACTIVE", {10, 20, 30}, {30, 20, 10}))) << "not settled yet";
    EXPECT_FALSE(IsSettledTie(challenge("FINISHED", {10, 20}, {30})));
    EXPECT_TRUE(IsOwnExpiredRequest(expired(), kChallenger));
    EXPECT_FALSE(IsOwnExpiredRequest(expired(), kOpponent));
}

TEST(ChallengeSlotOrder, PutsChallengesInPlayFirstThenRequestsThenTheRest) {
    std::vector<ChallengeActivePayload> slots = {
        challenge("DECLINED", {}, {}, "declined"),
        challenge("ACTIVE", {9, 9, 9}, {8, 8, 8}, "finished"),
        challenge("REQUESTED", {}, {}, "requested"),
        challenge("ACTIVE", {9}, {}, "playing"),
    };
    SortByPriority(slots);
    ASSERT_EQ(slots.size(), 4u);
    EXPECT_EQ(slots[0].id, "playing");
    EXPECT_EQ(slots[0].priority, 3);
    EXPECT_EQ(slots[1].id, "requested");
    EXPECT_EQ(slots[1].priority, 2);
    for (std::size_t i : {2u, 3u}) {
        EXPECT_EQ(slots[i].priority, 1);
        EXPECT_TRUE(slots[i].id == "declined" || slots[i].id == "finished");
    }
}

TEST(ChallengeRound, IsPlayableOnlyInTurnAndWhileRoundsRemain) {
    EXPECT_FALSE(CanPlayRound(challenge("REQUESTED"), kOpponent));
    EXPECT_FALSE(CanPlayRound(challenge("DECLINED"), kChallenger));
    EXPECT_TRUE(CanPlayRound(challenge("ACTIVE"), kChallenger));
    EXPECT_FALSE(CanPlayRound(challenge("ACTIVE", {5}), kChallenger));  // a round ahead
    EXPECT_TRUE(CanPlayRound(challenge("ACTIVE", {5}), kOpponent));
    EXPECT_FALSE(CanPlayRound(challenge("ACTIVE", {5, 5, 5}, {5, 5, 5}), kOpponent));  // all played
    EXPECT_FALSE(CanPlayRound(settled({5, 0, 5}, {5, 5, 5}, kOpponent), kChallenger)) << "settled with a round at 0";
    EXPECT_EQ(ChallengePriority(settled({5, 0, 5}, {5, 5, 5}, kOpponent)), 1) << "finished business sorts last";
    const ChallengeSides s = SidesOf(challenge("ACTIVE", {5, 6}, {7}), kOpponent);
    EXPECT_EQ(s.myRounds, 1);
    EXPECT_EQ(s.myScore, 7);
    EXPECT_EQ(s.theirRounds, 2);
    EXPECT_EQ(s.theirScore, 11);
    EXPECT_FALSE(s.iAmChallenger);
}

TEST(ChallengeWager, StaysWithinBothBalancesAndNeverBelowOne) {
    struct Case {
        int wager, mine, theirs, up, down;
    };
    const Case cases[] = {
        {1, 10, 10, 2, 1},
        {5, 5, 10, 5, 4},   // the player's own undos cap it
        {3, 10, 3, 3, 2},   // then the opponent's
        {4, 3, 10, 3, 3},   // above the player's balance: pulled back to it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WagerUp(c.wager, c.mine, c.theirs), c.up) << c.wager << " " << c.mine << " " << c.theirs;
        EXPECT_EQ(WagerDown(c.wager), c.down);
    }
    EXPECT_TRUE(WagerAllowed(3, 3));
    EXPECT_FALSE(WagerAllowed(4, 3));
    EXPECT_FALSE(WagerAllowed(0, 3));
    EXPECT_FALSE(WagerAllowed(1, 0));
}

TEST(ChallengeSlotPopIn, PopsTheSlotsInOneAfterAnother) {
    SlotPopIn p;
    // 0.5 s in: the first slot starts, the others still wait.
    for (int i = 0; i < 5; ++i) p.step(0.1f);
    EXPECT_NEAR(p.scale(0), 0, 1e-4);
    p.step(0.125f);  // 0.625 s: the first is half grown, the second starts
    EXPECT_NEAR(p.scale(0), 0.5f, 1e-4);
    EXPECT_NEAR(p.scale(1), 0, 1e-4);
    EXPECT_TRUE(p.running());
    while (p.step(0.05f)) {
    }
    for (int i = 0; i < kMaxSlots; ++i) EXPECT_FLOAT_EQ(p.scale(i), 1);
    EXPECT_FALSE(p.running());
}

}  // namespace
}  // namespace zorvex::home
