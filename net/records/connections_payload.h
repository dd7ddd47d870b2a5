#pragma once
// The signed-in user's social connections: who invited them, friends, followers, following.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/records/leaderboard.h"
#include "platform/json/mapper.h"
#include "net/records/user_payload.h"

namespace zorvex {

struct ConnectionsPayload {
    std::int32_t referrer = 0;  // the inviting player's id; 0 for none
    // One row per friend: [1] user id, [2] score, [3] name, [4] portrait address ([0] unused).
    std::vector<std::vector<std::string>> friends;
    std::vector<UserChallengePayload> followers;
    std::vector<UserChallengePayload> following;

    // The friends as leaderboard entries, built on the first read and kept for the life of
    // the record. Rows that are too short or whose id or score is not an integer are left out.
    const std::vector<LeaderboardEntryPayload>& friendsData() const;
    // Appends a friend just made (an entry with a user): a row of `friends` and an entry of
    // friendsData(), so both read alike.
    void AddFriend(const LeaderboardEntryPayload& entry);

private:
    mutable std::optional<std::vector<LeaderboardEntryPayload>> _friends;
};

ZORVEX_FIELDS(ConnectionsPayload) {
    v("referrer", r.referrer);
    v("friends", r.friends);
    v("followers", r.followers);
    v("following", r.following);
}

}  // namespace zorvex
