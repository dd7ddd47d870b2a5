#pragma once
// Head-to-head challenges as the user record carries them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/mapper.h"
#include "net/records/user_payload.h"

namespace zorvex {

// One round of a challenge, played by one of the two players.
struct ChallengeRound {
    std::string id;
    std::string last_move;
    std::int32_t user_id = 0;  // the player who played the round
    std::string score;         // an integer as text, read leniently
};

ZORVEX_FIELDS(ChallengeRound) {
    v("id", r.id);
    v("last_move", r.last_move);
    v("user_id", r.user_id);
    v("score", r.score);
}

// One challenge between two players. The totals, round counts and wins are derived from
// `rounds` on every read.
struct ChallengeActivePayload {
    static constexpr int MAX_ROUNDS = 3;

    std::string id;
    std::int32_t challenger_id = 0;
    std::int32_t opponent_id = 0;
    std::vector<ChallengeRound> rounds;  // the rounds played so far, by both players
    std::string winner_id;
    std::string game_ids;
    std::string undo_wager;  // an integer as text
    std::string status;
    std::string reason;  // "EXPIRED": a "DECLINED" request nobody accepted in time
    std::string created;
    std::optional<UserChallengePayload> opponent;
    std::optional<UserChallengePayload> challenger;
    std::int32_t priority = 0;  // a sort key the client sets; not sent by the server

    std::int32_t challengerTotalScore() const { return totalScore(challenger_id); }
    std::int32_t opponentTotalScore() const { return totalScore(opponent_id); }
    std::int32_t challengerRounds() const { return roundsPlayed(challenger_id); }
    std::int32_t opponentRounds() const { return roundsPlayed(opponent_id); }
    std::int32_t challengerWins() const { return calculateWins(challenger_id); }
    std::int32_t opponentWins() const { return calculateWins(opponent_id); }

    // The turn rule of a challenge, the same on both sides: a player may start a round while they
    // have played no more rounds than the other player and fewer than MAX_ROUNDS. The client
    // offers a round by it; the server refuses any round it does not allow.
    static bool mayPlayRound(std::int64_t myRounds, std::int64_t theirRounds) {
        return myRounds <= theirRounds && myRounds < MAX_ROUNDS;
    }

    // The number of round places (1 to MAX_ROUNDS) in which userID scored more than the other
    // player. Rounds scoring 0 are skipped; each player's first MAX_ROUNDS scores count; a
    // missing place counts 0; equal scores win for neither.
    std::int32_t calculateWins(std::int32_t userID) const;

private:
    std::int32_t totalScore(std::int32_t userID) const;
    std::int32_t roundsPlayed(std::int32_t userID) const;
};

ZORVEX_FIELDS(ChallengeActivePayload) {
    v("id", r.id);
    v("challenger_id", r.challenger_id);
    v("opponent_id", r.opponent_id);
    v("rounds", r.rounds);
    v("winner_id", r.winner_id);
    v("game_ids", r.game_ids);
    v("undo_wager", r.undo_wager);
    v("status", r.status);
    v("reason", r.reason);
    v("created", r.created);
    v("opponent", r.opponent);
    v("challenger", r.challenger);
    v("priority", r.priority);
}

struct ChallengePayload {
    std::vector<ChallengeActivePayload> active;
    std::vector<UserChallengePayload> suggestions;  // players proposed as opponents
};

ZORVEX_FIELDS(ChallengePayload) {
    v("active", r.active);
    v("suggestions", r.suggestions);
}

}  // namespace zorvex
