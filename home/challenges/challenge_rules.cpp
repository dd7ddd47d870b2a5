/*
 * Turns challenge records into what the row shows and permits: order, labels, messages, playable
 * rounds and wager steps. Decisions look at the status first, and the slot state then prefers the
 * winner named by the server to round counts and totals. SidesOf translates challenger and
 * opponent into mine and theirs for the slot state and the round check. SlotPopIn is the one part
 * that keeps state between calls: step advances it and scale reads it.
 */
#include "home/challenges/challenge_rules.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "net/records/lenient_int.h"

namespace zorvex::home {

namespace {

// The winner the server settled a finished challenge for, when it names one. A round given up
// before its first tile scores 0 and is not counted among the rounds played, so the round counts
// of a finished challenge can fall short of three: its result is the server's.
std::optional<std::int32_t> SettledWinner(const ChallengeActivePayload& c) {
    if (c.status != "FINISHED" || c.winner_id.empty()) return std::nullopt;
    const std::int64_t id = lenientInt(c.winner_id);
    // An id of 0 or less counts as no winner, and the callers fall back on rounds and totals.
    if (id <= 0) return std::nullopt;
    return static_cast<std::int32_t>(id);
}

}  // namespace

std::int32_t ChallengePriority(const ChallengeActivePayload& c) {
    if (c.status == "REQUESTED") return 2;
    // Without a named winner both sides need three rounds: 3 against 2 is still in play.
    if (c.status == "DECLINED" || SettledWinner(c) || (c.challengerRounds() > 2 && c.opponentRounds() > 2)) return 1;
    return 3;
}

void SortByPriority(std::vector<ChallengeActivePayload>& slots) {
    // Filled in first, because the sort compares the stored field. Priorities 1, 2, 3 become 2, 1,
    // 3, then 3, 1, 2, then 3, 2, 1.
    for (auto& c : slots) c.priority = ChallengePriority(c);
    // An exchange sort, as the row has always done: equal priorities may change places.
    for (std::size_t i = 0; i + 1 < slots.size(); ++i)
        for (std::size_t j = i + 1; j < slots.size(); ++j)
            if (slots[i].priority < slots[j].priority) std::swap(slots[i], slots[j]);
}

// Anyone who is not the challenger is taken for the opponent, so myId has to be one of the two.
ChallengeSides SidesOf(const ChallengeActivePayload& c, std::int32_t myId) {
    ChallengeSides s;
    s.iAmChallenger = c.challenger_id == myId;
    if (s.iAmChallenger) {
        s.myRounds = c.challengerRounds();
        s.myScore = c.challengerTotalScore();
        s.theirRounds = c.opponentRounds();
        s.theirScore = c.opponentTotalScore();
    } else {
        s.myRounds = c.opponentRounds();
        s.myScore = c.opponentTotalScore();
        s.theirRounds = c.challengerRounds();
        s.theirScore = c.challengerTotalScore();
    }
    return s;
}

SlotState SlotStateFor(const ChallengeActivePayload& c, std::int32_t myId, const SlotColours& k) {
    if (c.status == "REQUESTED") {
        if (c.challenger_id == myId) return {"Requested", k.waitingLabel, k.waitingColor, 0.7f};
        return {"NEW", k.waitingLabel, k.waitingColor, 1};
    }
    // Must come before the plain declined case, as an expired request has the status "DECLINED"
    // too.
    if (IsExpired(c)) return {kExpiredLabel, k.waitingLabel, k.waitingColor, 0.7f};
    if (c.status == "DECLINED") return {"Declined", k.waitingLabel, k.waitingColor, 0.7f};
    if (const auto winner = SettledWinner(c)) {
        if (*winner == myId) return {"WON", k.wonLabel, k.wonColor, 1};
        return {"LOSE", k.loseLabel, k.loseColor, 1};
    }
    const ChallengeSides s = SidesOf(c, myId);
    const int rounds = ChallengeActivePayload::MAX_ROUNDS;
    if (s.myRounds < rounds || s.theirRounds < rounds) {
        // At 2 rounds to 1 the player waits, at 1 to 1 or 1 to 2 it is the player's turn, and at 3
        // to 2 the player has none left and waits.
        if (s.myRounds > 2 || s.myRounds > s.theirRounds) return {"Waiting", k.selectedLabel, k.selectedColor, 1};
        return {"Your Turn", k.selectedLabel, k.selectedColor, 1};
    }
    if (s.myScore > s.theirScore) return {"WON", k.wonLabel, k.wonColor, 1};
    if (s.myScore < s.theirScore) return {"LOSE", k.loseLabel, k.loseColor, 1};
    if (IsSettledTie(c)) return {kTieLabel, k.tieLabel, k.tieColor, 1};
    // Equal totals alone are not yet a tie: the slot waits until the server reports the challenge
    // finished.
    return {"Waiting", k.selectedLabel, k.selectedColor, 1};
}

bool IsExpired(const ChallengeActivePayload& c) { return c.status == "DECLINED" && c.reason == "EXPIRED"; }

std::string ExpiredMessage(const ChallengeActivePayload& c, std::int32_t myId) {
    const bool mine = c.challenger_id == myId;
    const auto& other = mine ? c.opponent : c.challenger;
    const std::string name = other && !other->username.empty() ? other->username : std::string("your opponent");
    if (!mine) return "The challenge from " + name + " expired before it was accepted.\nIt can no longer be played.";
    // A missing wager is worded without a number, and "1" takes the singular.
    const std::string back = c.undo_wager.empty()       ? "Your wager came back to you."
                             : c.undo_wager == "1" ? "Your 1 Undo came back to you."
                                                   : "Your " + c.undo_wager + " Undos came back to you.";
    return "Your challenge to " + name + " expired before it was accepted.\n" + back;
}

bool IsSettledTie(const ChallengeActivePayload& c) {
    const int rounds = ChallengeActivePayload::MAX_ROUNDS;
    return c.status == "FINISHED" && c.winner_id.empty() && c.challengerRounds() >= rounds &&
           c.opponentRounds() >= rounds && c.challengerTotalScore() == c.opponentTotalScore();
}

std::string TieMessage(const ChallengeActivePayload& c, std::int32_t myId) {
    const bool mine = c.challenger_id == myId;
    const auto& other = mine ? c.opponent : c.challenger;
    const std::string name = other && !other->username.empty() ? other->username : std::string("your opponent");
    // One total stands for both sides in the text, which holds only for a challenge that passed
    // IsSettledTie.
    const std::string score = std::to_string(mine ? c.challengerTotalScore() : c.opponentTotalScore());
    const std::string back = c.undo_wager.empty()   ? "Both wagers came back."
                             : c.undo_wager == "1" ? "Both wagers came back: your 1 Undo is yours again."
                                                   : "Both wagers came back: your " + c.undo_wager + " Undos are yours again.";
    return "Your challenge with " + name + " ended in a tie, " + score + " to " + score + ".\n" + back;
}

bool IsOwnExpiredRequest(const ChallengeActivePayload& c, std::int32_t myId) {
    return IsExpired(c) && c.challenger_id == myId;
}

bool CanPlayRound(const ChallengeActivePayload& c, std::int32_t myId) {
    // A finished challenge can have fewer rounds on record than the maximum, so the counts alone
    // would still let the player in.
    if (c.status == "REQUESTED" || c.status == "DECLINED" || c.status == "FINISHED") return false;
    const ChallengeSides s = SidesOf(c, myId);
    return ChallengeActivePayload::mayPlayRound(s.myRounds, s.theirRounds);
}

std::int32_t WagerUp(std::int32_t wager, std::int32_t myUndos, std::int32_t opponentUndos) {
    ++wager;
    // With 10 undos against an opponent's 4, a wager of 4 steps to 5 and falls back to 4.
    if (wager > myUndos) return myUndos;
    if (wager > opponentUndos) return opponentUndos;
    return wager;
}

std::int32_t WagerDown(std::int32_t wager) { return std::max(1, wager - 1); }

bool WagerAllowed(std::int32_t wager, std::int32_t myUndos) { return wager >= 1 && wager <= myUndos; }

bool SlotPopIn::step(float dt) {
    if (!running_) return false;
    bool done = true;
    for (float& v : values_) {
        if (v < 1) v = std::min(1.f, v + 4 * dt);
        if (v < 1) done = false;
    }
    // The step that completes the last slot already answers false, so the scales have to be
    // applied after that call too.
    running_ = !done;
    return running_;
}

float SlotPopIn::scale(int i) const {
    // An index outside the five slots gives 0 instead of reading past the array.
    if (i < 0 || i >= kMaxSlots) return 0;
    return std::clamp(values_[static_cast<std::size_t>(i)], 0.f, 1.f);
}

}  // namespace zorvex::home
