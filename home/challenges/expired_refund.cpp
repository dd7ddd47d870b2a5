#include "home/challenges/expired_refund.h"

#include <algorithm>

#include "game/session/game.h"
#include "home/challenges/challenge_rules.h"
#include "net/connection/connection.h"
#include "platform/log.h"

namespace zorvex::home {

void ExpiredRefundCheck::look(const std::vector<ChallengeActivePayload>& records, std::int32_t myId) {
    if (*state_ != State::Idle) return;
    const bool any = std::any_of(records.begin(), records.end(),
                                 [myId](const ChallengeActivePayload& c) { return IsOwnExpiredRequest(c, myId); });
    if (!any) return;
    *state_ = State::Running;
    std::weak_ptr<State> state = state_;
    // The challenges first: the server gives back the wagers of expired requests before it lists
    // them, so the user record asked for next has the refunded count.
    Connection::GetChallenges([state, myId](ConnectionResponse) {
        if (state.expired()) return;
        Connection::GetUserInfo([state, myId](ConnectionResponse r) {
            auto s = state.lock();
            if (!s) return;
            const FullUserPayload* user = r.dataAs<FullUserPayload>();
            if (!user || user->id != myId) {
                Log::warning("challenges: the balance after an expired request could not be refreshed");
                *s = State::Idle;
                return;
            }
            *s = State::Done;
            Game::setUserUndos(user->undo_buttons);
        });
    });
}

}  // namespace zorvex::home
