/*
 * Turns the text rows of `friends` into typed leaderboard entries on demand and keeps the result,
 * so rows put into `friends` directly after the first read do not show up; AddFriend writes to
 * both.
 */
#include "net/records/connections_payload.h"

#include "net/records/lenient_int.h"

namespace zorvex {

const std::vector<LeaderboardEntryPayload>& ConnectionsPayload::friendsData() const {
    if (_friends) return *_friends;
    std::vector<LeaderboardEntryPayload> entries;
    entries.reserve(friends.size());
    for (const std::vector<std::string>& row : friends) {
        // The name and portrait are read from row[3] and row[4], so five cells are needed.
        if (row.size() < 5) continue;
        const auto id = parseInt32(row[1]);
        const auto score = parseInt32(row[2]);
        if (!id || !score) continue;
        LeaderboardEntryPayload entry;
        entry.user = UserPayload{};
        entry.user->id = *id;
        entry.user->username = row[3];
        entry.user->profile_image = row[4];
        entry.score = *score;
        entries.push_back(std::move(entry));
    }
    _friends = std::move(entries);
    return *_friends;
}

void ConnectionsPayload::AddFriend(const LeaderboardEntryPayload& entry) {
    if (!entry.user) return;
    friendsData();  // built from the rows so far, so the new one is not counted twice
    friends.push_back({"", std::to_string(entry.user->id), std::to_string(entry.score), entry.user->username,
                       entry.user->profile_image});
    // May reallocate the list, which invalidates iterators and element references taken from
    // friendsData().
    _friends->push_back(entry);
}

}  // namespace zorvex
