#pragma once
// The challenge whose round the next game screen plays. The menu names it before it loads the
// screen (none for a plain round), with what the challenge strip shows for it; the board takes
// both when it starts: its new-game request carries the id, so the server deals that
// challenge's numbers, and the strip gets its challenge on the screen that plays the round
// (also where the menu and the board share a screen). Main thread.
#include <optional>
#include <string>

#include "game/views/board_challenge_control.h"

namespace zorvex::board {

class ChallengeHandOver {
public:
    // The strip's view of the round to come.
    static void SetInfo(ChallengeInfo info) { info_ = std::move(info); }
    // An empty id is a plain round, without a strip.
    static void Set(const std::string& challengeID) {
        pending_ = challengeID.empty() ? std::nullopt : std::optional<std::string>(challengeID);
        if (!pending_) info_.reset();
    }
    // The challenge named for this screen, once: a later screen without a new Set plays plain.
    static std::optional<std::string> Take() {
        std::optional<std::string> id = std::move(pending_);
        pending_.reset();
        return id;
    }
    static std::optional<ChallengeInfo> TakeInfo() {
        std::optional<ChallengeInfo> info = std::move(info_);
        info_.reset();
        return info;
    }

private:
    static inline std::optional<std::string> pending_;
    static inline std::optional<ChallengeInfo> info_;
};

}  // namespace zorvex::board
