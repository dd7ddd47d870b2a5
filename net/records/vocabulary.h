#pragma once
// Records of the server protocol that no exchange of the client fills; kept so the protocol's
// vocabulary is complete (the reference server may answer with them).
#include <cstdint>
#include <string>
#include <vector>

#include "net/records/leaderboard.h"
#include "platform/json/mapper.h"

namespace zorvex {

struct JackpotsPayload {
    double super = 0;
    double daily = 0;
    double second_tier = 0;
    double third_tier = 0;
    double fourth_tier = 0;
    double global = 0;
    double weekly = 0;
};

ZORVEX_FIELDS(JackpotsPayload) {
    v("super", r.super);
    v("daily", r.daily);
    v("second_tier", r.second_tier);
    v("third_tier", r.third_tier);
    v("fourth_tier", r.fourth_tier);
    v("global", r.global);
    v("weekly", r.weekly);
}

struct PayloadData {
    std::optional<LeaderboardsPayload> leaderboards;
};

ZORVEX_FIELDS(PayloadData) { v("leaderboards", r.leaderboards); }

struct FetchedPayload {
    std::int64_t time = 0;
};

ZORVEX_FIELDS(FetchedPayload) { v("time", r.time); }

struct GameOverResponse {
    std::int32_t score_earned = 0;
    std::int32_t score_final = 0;
};

ZORVEX_FIELDS(GameOverResponse) {
    v("score_earned", r.score_earned);
    v("score_final", r.score_final);
}

struct UserChallengePayloadObj {
    std::vector<std::string> Data;
};

ZORVEX_FIELDS(UserChallengePayloadObj) { v("Data", r.Data); }

}  // namespace zorvex
