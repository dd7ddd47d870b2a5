#pragma once
// A player's public record, as the server sends it inside leaderboards, challenge lists,
// search answers and the signed-in user's own record.
#include <cstdint>
#include <string>

#include "platform/json/mapper.h"
#include "net/records/user_info.h"

namespace zorvex {

struct UserPayload {
    std::int32_t id = 0;  // 0 or less is no user
    std::string username;
    std::string profile_image;     // address of the portrait picture
    std::int32_t undo_buttons = 0;  // the undo balance
    std::int32_t todayScore = 0;

    UserInfo ToUserInfo() const { return UserInfo{id, username, undo_buttons, todayScore, profile_image}; }

    // Takes a new undo balance; true when it differed from the stored one (false: nothing changed).
    bool SetUndo(std::int32_t value) {
        if (value == undo_buttons) return false;
        undo_buttons = value;
        return true;
    }
};

ZORVEX_FIELDS(UserPayload) {
    v("id", r.id);
    v("username", r.username);
    v("profile_image", r.profile_image);
    v("undo_buttons", r.undo_buttons);
    v("todayScore", r.todayScore);
}

// A player proposed as an opponent, a follower or a followed player.
struct UserChallengePayload : UserPayload {
    std::string challenges_played;
    std::string challenges_won;
};

ZORVEX_FIELDS(UserChallengePayload) {
    fields(v, baseOf<UserPayload>(r));
    v("challenges_played", r.challenges_played);
    v("challenges_won", r.challenges_won);
}

}  // namespace zorvex
