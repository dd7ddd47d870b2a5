#pragma once
// A request of the player that expired comes back to the player's balance on the server. Our
// server shows a request expired only together with its refund, so the user record the menu
// arrived with already has the count; a server that refunds on a periodic pass instead may show
// the expiry a little before the wager is back. So once per row, when the row shows such a
// request, the server is asked for the challenges (which settles the expiries first) and then for
// the user record, whose undo count replaces the shown one: the player is never told "Your N
// Undos came back" beside a count that still lacks them. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "net/records/challenge_payload.h"

namespace zorvex::home {

class ExpiredRefundCheck {
public:
    // Starts the refresh when `records` hold an expired request of `myId` and none was started by
    // this check yet; a refresh that failed may start again on the next call.
    void look(const std::vector<ChallengeActivePayload>& records, std::int32_t myId);
    bool started() const { return *state_ != State::Idle; }

private:
    enum class State { Idle, Running, Done };
    // Shared with the answers, so a row that is gone before them is left alone.
    std::shared_ptr<State> state_ = std::make_shared<State>(State::Idle);
};

}  // namespace zorvex::home
