#include "home/challenges/challenge_refusal.h"

#include "app/dialogs/popup_window_control.h"
#include "app/sound/sound_manager.h"
#include "game/session/game.h"
#include "home/challenges/challenge_rules.h"
#include "net/connection/connection.h"
#include "platform/log.h"

namespace zorvex::home {

void ExplainRefusedAnswer(const std::string& challengeId, std::optional<std::string> message, const std::string& title,
                          std::function<void(const ChallengeActivePayload&)> update) {
    Connection::GetChallenges([challengeId, message = std::move(message), title,
                               update = std::move(update)](ConnectionResponse r) {
        std::string text = message.value_or("");
        if (const auto* list = r.dataAs<ChallengePayload>()) {
            for (const ChallengeActivePayload& c : list->active) {
                if (c.id != challengeId || !IsExpired(c)) continue;
                Log::log("challenge " + challengeId + " expired before the answer");
                if (update) update(c);
                text = ExpiredMessage(c, Game::userID);
                break;
            }
        }
        PopupWindowControl::ShowSimpleDialog(title, text, [] { SoundManager::PlayClick(); }, {}, PopupWindowControl::NONE);
    });
}

}  // namespace zorvex::home
