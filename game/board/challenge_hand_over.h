#pragma once
// The challenge whose round the next game screen plays. The menu names it before it loads the
// screen (none for a plain round); the board takes it when it starts and sends it with its
// new-game request, so the server deals that challenge's numbers. Main thread.
#include <optional>
#include <string>

namespace zorvex::board {

class ChallengeHandOver {
public:
    // An empty id is a plain round.
    static void Set(const std::string& challengeID) {
        pending_ = challengeID.empty() ? std::nullopt : std::optional<std::string>(challengeID);
    }
    // The challenge named for this screen, once: a later screen without a new Set plays plain.
    static std::optional<std::string> Take() {
        std::optional<std::string> id = std::move(pending_);
        pending_.reset();
        return id;
    }

private:
    static inline std::optional<std::string> pending_;
};

}  // namespace zorvex::board
