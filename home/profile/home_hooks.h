#pragma once
// What the top panel, the profile screen and the user search ask of the menu around them and of
// the challenge screens, through small slots with a safe default, so they work before those
// screens exist and tests can watch the calls.
//
// - showHomePage(bool): shows or hides the menu's home page (default: nothing to show or hide;
//   the profile screen covers it anyway).
// - ChallengeUser(user): opens the challenge set-up against a player. Until the challenge screens
//   are in, the default tells the player that challenges are coming, so the button is never a
//   dead end.
#include <functional>

#include "net/records/user_info.h"

namespace zorvex::home {

struct HomeHooks {
    static inline std::function<void(bool)> showHomePage;
    static inline std::function<void(const UserInfo&)> challengeUser;

    static void ShowHomePage(bool visible) {
        if (showHomePage) showHomePage(visible);
    }
    // The challenge set-up against `user`, or the "coming" message.
    static void ChallengeUser(const UserInfo& user);
};

inline constexpr const char* kChallengesComingTitle = "Challenges";
inline constexpr const char* kChallengesComingMessage = "Head-to-head challenges are coming soon!";

}  // namespace zorvex::home
