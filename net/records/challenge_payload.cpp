/*
 * Works out one player's totals, round counts and wins by rescanning `rounds` on each call,
 * reading the score text through lenientInt each time.
 */
#include "net/records/challenge_payload.h"

#include <array>

#include "net/records/lenient_int.h"

namespace zorvex {

std::int32_t ChallengeActivePayload::totalScore(std::int32_t userID) const {
    // Summed in 64 bits so that adding up the rounds cannot overflow midway.
    std::int64_t total = 0;
    for (const ChallengeRound& round : rounds)
        if (round.user_id == userID) total += lenientInt(round.score);
    return static_cast<std::int32_t>(total);
}

std::int32_t ChallengeActivePayload::roundsPlayed(std::int32_t userID) const {
    std::int32_t count = 0;
    for (const ChallengeRound& round : rounds)
        if (round.user_id == userID && lenientInt(round.score) > 0) ++count;
    return count;
}

std::int32_t ChallengeActivePayload::calculateWins(std::int32_t userID) const {
    if (rounds.empty()) return 0;
    std::array<std::int32_t, MAX_ROUNDS> mine{}, theirs{};
    std::size_t mineCount = 0, theirsCount = 0;
    for (const ChallengeRound& round : rounds) {
        const std::int32_t score = lenientInt(round.score);
        // Skipping zeros closes the gap, so places pair by order of scored rounds: mine 10, 0, 7
        // against 8, 9 compares 10>8, 7<9 and 0=0, one win.
        if (score == 0) continue;
        if (round.user_id == userID) {
            if (mineCount < mine.size()) mine[mineCount++] = score;
        } else if (theirsCount < theirs.size()) {
            theirs[theirsCount++] = score;
        }
    }
    std::int32_t wins = 0;
    for (std::size_t i = 0; i < mine.size(); ++i)
        if (mine[i] > theirs[i]) ++wins;
    return wins;
}

}  // namespace zorvex
