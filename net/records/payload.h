#pragma once
// The root of all downloaded data: the signed-in user's record and the game-wide feed.
#include <optional>

#include "net/records/full_user_payload.h"
#include "net/records/game_payload.h"
#include "platform/json/mapper.h"

namespace zorvex {

struct Payload {
    std::optional<FullUserPayload> user;  // absent when nobody is signed in
    std::optional<GamePayload> game;      // absent until the first feed download succeeds
};

ZORVEX_FIELDS(Payload) {
    v("user", r.user);
    v("game", r.game);
}

}  // namespace zorvex
