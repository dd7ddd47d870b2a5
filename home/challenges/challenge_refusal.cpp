/*
 * Fetches the current challenge list, looks for the refused challenge in it, and lets the caller
 * update its row before a dialog explains the outcome.
 */
#include "home/challenges/challenge_refusal.h"

#include "app/dialogs/popup_window_control.h"
#include "app/sound/sound_manager.h"
#include "game/session/game.h"
#include "home/challenges/challenge_rules.h"
#include "net/connection/connection.h"
#include "platform/log.h"

namespace zorvex::home {

void ExplainRefusedAnswer(const std::string& challengeId, std::optional<std::string> message, const std::string& title,
                          std::function<bool(const ChallengeActivePayload* expired)> update) {
    Connection::GetChallenges([challengeId, message = std::move(message), title,
                               update = std::move(update)](ConnectionResponse r) {
        // Points into the response, so it is valid during this callback only; update has to copy
        // what it wants to keep.
        const ChallengeActivePayload* expired = nullptr;
        if (const auto* list = r.dataAs<ChallengePayload>()) {
            for (const ChallengeActivePayload& c : list->active)
                if (c.id == challengeId && IsExpired(c)) expired = &c;
        }
        // Also called with null when the challenge did not expire or no list came, so update
        // cannot count on a record.
        if (update && !update(expired)) return;  // the row is gone: so is the question
        if (expired) Log::log("challenge " + challengeId + " expired before the answer");
        const std::string text = expired ? ExpiredMessage(*expired, Game::userID) : message.value_or("");
        PopupWindowControl::ShowSimpleDialog(title, text, [] { SoundManager::PlayClick(); }, {}, PopupWindowControl::NONE);
    });
}

}  // namespace zorvex::home
