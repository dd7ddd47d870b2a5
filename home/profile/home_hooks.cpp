/*
 * Hands the user to the installed challengeUser hook and returns, or, with an empty hook, logs the
 * user's id and shows the "coming" dialog instead.
 */
#include "home/profile/home_hooks.h"

#include "app/dialogs/popup_window_control.h"
#include "platform/log.h"

namespace zorvex::home {

void HomeHooks::ChallengeUser(const UserInfo& user) {
    if (challengeUser) {
        challengeUser(user);
        return;
    }
    Log::log("challenge asked for user " + std::to_string(user.ID) + ": challenges are not in yet");
    PopupWindowControl::ShowSimpleDialog(kChallengesComingTitle, kChallengesComingMessage, {}, "Okay",
                                         PopupWindowControl::NONE);
}

}  // namespace zorvex::home
