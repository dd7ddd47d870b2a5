#pragma once
// Installing downloaded data as the session's (the start-up controller's SetPayload): the feed is
// kept in the preferences for the next start, the payload becomes Game::payload(), and the
// user record's values go to their preferences and to the session's name, points and portrait.
// Start-up, the board, the summary, the server client, the store and the menu call it whenever
// they hold a new or changed payload.
#include "net/records/payload.h"

namespace zorvex::startup {

// 1. The game feed, when the payload has one, is written to the preference "gamepayload" as
//    JSON (the feed's own member names) and saved; a payload without a feed keeps the stored one.
// 2. The payload becomes the session's (Game::setPayload).
// 3. With a user record: "username", "user_id", "review_prompt", "version", "user_email",
//    "version_updates", "undo_buttons", "granted_free_undos" and, only when not empty,
//    "payment_method" are written and saved; then Game::userID, the name (OnNameUpdate), the points
//    from player_high_score (OnPointsUpdate) and the portrait (OnPortraitUpdate) are set. Texts
//    that do not parse as whole numbers count 0.
// The bonus-zone list every screen uses is the installed feed's (Game::bonusZones()).
void SetPayload(const Payload& payload);

// The player's name as the server keeps it. The social network's display name stands for the
// player (Game::username prefers it) only while it is that name: when the server gave or the
// player chose another (a social name the server refuses, e.g. one of two letters, is replaced),
// it is forgotten, so the player sees the name every other player sees. A record still named by
// its phone number (no name chosen yet) changes nothing.
void AdoptUsername(const FullUserPayload& user);

}  // namespace zorvex::startup
