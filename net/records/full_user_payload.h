#pragma once
// The signed-in user's own record: the whole "userinfo" answer.
#include <cstdint>
#include <optional>
#include <string>

#include "net/records/challenge_payload.h"
#include "net/records/connections_payload.h"
#include "platform/json/mapper.h"
#include "net/records/user_payload.h"

namespace zorvex {

struct ScoreStats {
    std::int32_t score = 0;  // today's total score
    std::string date;
    std::int32_t rank = 0;  // today's rank
};

ZORVEX_FIELDS(ScoreStats) {
    v("score", r.score);
    v("date", r.date);
    v("rank", r.rank);
}

struct ScoreStatsPayload {
    std::optional<ScoreStats> today;
};

ZORVEX_FIELDS(ScoreStatsPayload) { v("today", r.today); }

// The user's best game (texts as sent).
struct HighscorePayload {
    std::string last_move;
    std::string id;
    std::string score;
    std::string high_score_date;
};

ZORVEX_FIELDS(HighscorePayload) {
    v("last_move", r.last_move);
    v("id", r.id);
    v("score", r.score);
    v("high_score_date", r.high_score_date);
}

struct LifetimePayload {
    std::string score;
    std::string played;
};

ZORVEX_FIELDS(LifetimePayload) {
    v("score", r.score);
    v("played", r.played);
}

// Texts are stored as sent; the numbers the client needs arrive as decimal text and are read
// with lenientInt. The server also sends the pending phone confirmation code and the password
// reset token: the record declares neither, so neither is kept, written back or logged.
struct FullUserPayload : UserPayload {
    std::string email_address;
    std::string phone_number;
    std::string phone_verified;  // "1" once the phone number is confirmed
    std::string phone_confirmation_sent;
    std::string creation_date;
    std::string games_played;
    std::string challenges_played;
    std::string challenges_won;
    std::string referral_code;  // the user's own invitation code
    std::string top_score;
    std::string last_login_date;
    std::string paypal_email_address;
    std::string first_name;
    std::string last_name;
    std::string address;
    std::string zip_postal_code;
    std::string state;
    std::string country;
    std::string push_identifier;
    std::string prefer_check;
    std::string facebook_user_id;
    std::string notification_level;
    std::string version;        // the newest app version
    std::string review_prompt;  // "1": do not ask for a rating
    std::string last_saturday_undo_grant;
    std::string granted_free_undos;  // an integer as text
    std::string ip_address;
    std::string suspended;
    std::optional<ScoreStatsPayload> stats;
    std::optional<ChallengePayload> challenges;
    std::optional<ConnectionsPayload> connections;
    std::string updates;  // what is new in the newest version
    std::optional<HighscorePayload> high_score;
    std::optional<LifetimePayload> lifetime;
    std::string player_high_score;  // the user's points, an integer as text
    std::string payment_method;
    std::string win;  // a JSON object text describing a prize win to announce, or empty
};

ZORVEX_FIELDS(FullUserPayload) {
    fields(v, baseOf<UserPayload>(r));
    v("email_address", r.email_address);
    v("phone_number", r.phone_number);
    v("phone_verified", r.phone_verified);
    v("phone_confirmation_sent", r.phone_confirmation_sent);
    v("creation_date", r.creation_date);
    v("games_played", r.games_played);
    v("challenges_played", r.challenges_played);
    v("challenges_won", r.challenges_won);
    v("referral_code", r.referral_code);
    v("top_score", r.top_score);
    v("last_login_date", r.last_login_date);
    v("paypal_email_address", r.paypal_email_address);
    v("first_name", r.first_name);
    v("last_name", r.last_name);
    v("address", r.address);
    v("zip_postal_code", r.zip_postal_code);
    v("state", r.state);
    v("country", r.country);
    v("push_identifier", r.push_identifier);
    v("prefer_check", r.prefer_check);
    v("facebook_user_id", r.facebook_user_id);
    v("notification_level", r.notification_level);
    v("version", r.version);
    v("review_prompt", r.review_prompt);
    v("last_saturday_undo_grant", r.last_saturday_undo_grant);
    v("granted_free_undos", r.granted_free_undos);
    v("ip_address", r.ip_address);
    v("suspended", r.suspended);
    v("stats", r.stats);
    v("challenges", r.challenges);
    v("connections", r.connections);
    v("updates", r.updates);
    v("high_score", r.high_score);
    v("lifetime", r.lifetime);
    v("player_high_score", r.player_high_score);
    v("payment_method", r.payment_method);
    v("win", r.win);
}

}  // namespace zorvex
