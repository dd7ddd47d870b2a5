#include "home/menu/challenge_round.h"

#include "game/board/challenge_hand_over.h"
#include "game/session/game.h"
#include "home/challenges/challenge_rules.h"
#include "home/challenges/challenge_slots_control.h"
#include "home/menu/menu_control.h"
#include "platform/log.h"

namespace zorvex::home {

board::ChallengeInfo ChallengeInfoFor(const ChallengeActivePayload& c, std::int32_t myId) {
    const ChallengeSides s = SidesOf(c, myId);
    const auto& other = s.iAmChallenger ? c.opponent : c.challenger;
    board::ChallengeInfo info;
    info.setRounds(ChallengeActivePayload::MAX_ROUNDS, s.myRounds);
    info.setScores(s.myScore, s.theirScore);
    if (other) info.opponentInfo = other->ToUserInfo();
    return info;
}

void PlayChallenge(const std::string& id, const ChallengeActivePayload& c) {
    const std::int32_t me = Game::payload().user ? Game::payload().user->id : 0;
    Log::log("play challenge " + id);
    // The game screen hands the strip its challenge when it opens (also on a screen shared with
    // the menu, whose strip must not take it before the round's screen).
    board::ChallengeHandOver::SetInfo(ChallengeInfoFor(c, me));
    MainMenuSceneControl::StartGame(id);
}

void InstallChallengeRounds() { ChallengeSlotsControl::playChallenge = PlayChallenge; }

void RemoveChallengeRounds() { ChallengeSlotsControl::playChallenge = nullptr; }

}  // namespace zorvex::home
