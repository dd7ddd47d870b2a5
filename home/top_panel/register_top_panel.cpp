/*
 * Makes the menu's controllers known to the component registry by name, and can be called
 * repeatedly. Finding TopPanelControl registered stands for the whole group after it, so a
 * controller added to that group needs no check of its own.
 */
#include "home/top_panel/register_top_panel.h"

#include "app/widgets/portrait_control.h"
#include "home/challenges/challenge_slots_control.h"
#include "home/circle/circle_screen_control.h"
#include "home/profile/profile_control.h"
#include "home/profile/profile_frame_control.h"
#include "home/profile/profile_screen_control.h"
#include "home/search/search_user.h"
#include "home/top_panel/top_panel_control.h"
#include "home/top_panel/top_players_control.h"
#include "platform/scene/layout_file.h"

namespace zorvex::home {

void RegisterTopPanelControllers() {
    if (!scene::ComponentRegistry::has("PortraitControl")) PortraitControl::registerType();
    // Runs on every call, ahead of the early return, so it has to tolerate being repeated.
    RegisterCircleControllers();  // the menu scene holds the circle screen too
    if (scene::ComponentRegistry::has("TopPanelControl")) return;
    TopPanelControl::registerType();
    TopPlayersControl::registerType();
    ProfileFrameControl::registerType();
    ProfileControl::registerType();
    ProfileScreenControl::registerType();
    SearchUser::registerType();
    ChallengeSlotsControl::registerType();  // the challenge row and its slots
}

}  // namespace zorvex::home
