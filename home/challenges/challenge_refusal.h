#pragma once
// An acceptance or refusal the server turned down, explained: the player's challenges are asked
// for again, and when the challenge expired in the meantime (its "NEW" slot was shown before),
// the slot takes the server's record and the player reads why, instead of a bare "not
// available". Main thread only.
#include <functional>
#include <optional>
#include <string>

#include "net/records/challenge_payload.h"

namespace zorvex::home {

// `message` is the answer's own text, shown when the challenge did not expire (or the list cannot
// be had). `update` receives the server's record of an expired challenge, and answers whether
// the row that asked is still on screen (false: nothing is shown). `title` heads the dialog.
void ExplainRefusedAnswer(const std::string& challengeId, std::optional<std::string> message, const std::string& title,
                          std::function<bool(const ChallengeActivePayload* expired)> update);

}  // namespace zorvex::home
