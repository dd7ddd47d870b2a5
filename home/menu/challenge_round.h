#pragma once
// A round of a challenge, from the menu to the game screen: the round dialog's action hands the
// strip what it shows (rounds played, both totals, the other player) and leaves for the game
// screen with the challenge's id, which its new-game request carries.
#include <cstdint>
#include <string>

#include "game/views/board_challenge_control.h"
#include "net/records/challenge_payload.h"

namespace zorvex::home {

// The strip's view of `c` for the player `myId`: 3 rounds, the player's rounds played, both
// totals and the other party.
board::ChallengeInfo ChallengeInfoFor(const ChallengeActivePayload& c, std::int32_t myId);

// Starts the player's next round of `c` (the challenge `id`): the game screen opens with the
// challenge and its strip.
void PlayChallenge(const std::string& id, const ChallengeActivePayload& c);

// Installs PlayChallenge as the challenge row's way to the game screen while the menu is up.
void InstallChallengeRounds();
void RemoveChallengeRounds();

}  // namespace zorvex::home
