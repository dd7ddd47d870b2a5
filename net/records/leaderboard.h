#pragma once
// Leaderboard rows and the latest jackpot winners of the game-wide feed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/mapper.h"
#include "net/records/user_info.h"
#include "net/records/user_payload.h"

namespace zorvex {

// One row of a leaderboard. Rows order by score, lowest first.
struct LeaderboardEntryPayload {
    std::optional<UserPayload> user;
    std::int32_t score = 0;
    std::string date;    // as sent
    std::string amount;  // prize amount text ("$" + amount for rows built from winners)
    std::int32_t yourScore = 0;

    // The row's player with the row's score (an entry without a user gives an empty player).
    UserInfo ToUserInfo() const {
        UserInfo info;
        if (user) info = user->ToUserInfo();
        info.score = score;
        return info;
    }
    int CompareTo(const LeaderboardEntryPayload& other) const { return (score > other.score) - (score < other.score); }
    friend bool operator<(const LeaderboardEntryPayload& a, const LeaderboardEntryPayload& b) { return a.score < b.score; }
};

ZORVEX_FIELDS(LeaderboardEntryPayload) {
    v("user", r.user);
    v("score", r.score);
    v("date", r.date);
    v("amount", r.amount);
    v("yourScore", r.yourScore);
}

struct LeaderboardsPayload {
    std::vector<LeaderboardEntryPayload> global;
    std::vector<LeaderboardEntryPayload> weekly;
    std::vector<LeaderboardEntryPayload> today;  // the first entry is the current leader
    std::vector<LeaderboardEntryPayload> yesterday;
};

ZORVEX_FIELDS(LeaderboardsPayload) {
    v("global", r.global);
    v("weekly", r.weekly);
    v("today", r.today);
    v("yesterday", r.yesterday);
}

// The latest winner of one jackpot; a user_id below 1 stands for no winner yet.
struct WinnerPayload {
    std::int32_t user_id = 0;
    std::string type;
    std::string amount;
    std::optional<std::int32_t> score;  // null when unknown
    std::string game_id;
    std::string profile_image;
    std::string username;
    std::string added;

    bool hasWinner() const { return user_id >= 1; }
    UserInfo ToUserInfo() const { return UserInfo{user_id, username, 0, score.value_or(0), profile_image}; }
};

ZORVEX_FIELDS(WinnerPayload) {
    v("user_id", r.user_id);
    v("type", r.type);
    v("amount", r.amount);
    v("score", r.score);
    v("game_id", r.game_id);
    v("profile_image", r.profile_image);
    v("username", r.username);
    v("added", r.added);
}

struct WinnersPayload {
    std::optional<WinnerPayload> daily;
    std::optional<WinnerPayload> weekly;
    std::optional<WinnerPayload> global;
    std::optional<WinnerPayload> super;
};

ZORVEX_FIELDS(WinnersPayload) {
    v("daily", r.daily);
    v("weekly", r.weekly);
    v("global", r.global);
    v("super", r.super);
}

}  // namespace zorvex
