#pragma once
// A player on one of the game screen's strips (today's leader, the challenge): the shared
// portrait widget, with the silhouette "no-winner-avatar" while the player's picture loads and
// for a player without one.
#include "app/widgets/portrait_control.h"
#include "net/records/user_info.h"

namespace zorvex::board {

inline constexpr const char* NO_AVATAR = "no-winner-avatar";

inline void ShowOnStrip(PortraitControl& portrait, const UserInfo& user) {
    if (!portrait.portraitImage) portrait.awake();
    if (portrait.portraitImage) portrait.portraitImage->sprite = NO_AVATAR;
    portrait.Set(user, false, 1.f, 1.04f);
}

}  // namespace zorvex::board
