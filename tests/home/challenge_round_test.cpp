// What the game screen's challenge strip is handed for a round, from either side of a challenge.
#include "home/menu/challenge_round.h"

#include <gtest/gtest.h>

namespace zorvex::home {
namespace {

constexpr std::int32_t kChallenger = 11;
constexpr std::int32_t kOpponent = 22;

// Rounds are assigned to a side by player id. The challenger's two rounds add up to 30 + 12 = 42
// and the opponent's single round gives 25.
TEST(ChallengeRoundInfo, IsThePlayersSideWithTheOtherPartyAsOpponent) {
    ChallengeActivePayload c;
    c.id = "9";
    c.status = "ACTIVE";
    c.challenger_id = kChallenger;
    c.opponent_id = kOpponent;
    // The party is an empty optional until a payload is assigned, so this must come before its
    // fields are written.
    c.challenger = UserChallengePayload{};
    c.challenger->id = kChallenger;
    c.challenger->username = "Ann";
    c.opponent = UserChallengePayload{};
    c.opponent->id = kOpponent;
    c.opponent->username = "Bob";
    c.opponent->undo_buttons = 4;
    // Scores travel as text in a round, so the totals depend on parsing them back into numbers.
    for (int s : {30, 12}) c.rounds.push_back({"r", "", kChallenger, std::to_string(s)});
    c.rounds.push_back({"r", "", kOpponent, "25"});

    struct Case {
        std::int32_t me;
        int played, mine, theirs;
        const char* opponent;
    };
    // The same record is read from both sides: 42 and 25 swap places, and the opponent's name
    // changes with them.
    for (const Case& k : {Case{kChallenger, 2, 42, 25, "Bob"}, Case{kOpponent, 1, 25, 42, "Ann"}}) {
        const board::ChallengeInfo info = ChallengeInfoFor(c, k.me);
        EXPECT_EQ(info.totalRounds, 3);
        EXPECT_EQ(info.userRoundsPlayed, k.played) << k.me;
        EXPECT_EQ(info.userTotalScore, k.mine) << k.me;
        EXPECT_EQ(info.opponentTotalScore, k.theirs) << k.me;
        EXPECT_EQ(info.opponentInfo.name, k.opponent) << k.me;
    }
    EXPECT_EQ(ChallengeInfoFor(c, kChallenger).opponentInfo.undos, 4);
}

}  // namespace
}  // namespace zorvex::home
