/*
 * Ties the controller classes to the names by which layouts ask for them, then installs the menu's
 * links. The top panel registers first and on each call; the menu's own part is skipped once its
 * first name is known.
 */
#include "home/menu/register_menu.h"

#include "home/leaderboards/leaderboard_control.h"
#include "home/leaderboards/leaderboard_list_control.h"
#include "home/menu/account_page_control.h"
#include "home/menu/contacts_control.h"
#include "home/menu/home_bonus_zone_control.h"
#include "home/menu/home_screen_control.h"
#include "home/menu/menu_links.h"
#include "home/menu/menu_control.h"
#include "home/top_panel/register_top_panel.h"
#include "platform/scene/layout_file.h"

namespace zorvex::home {

void RegisterMenuControllers() {
    using scene::ComponentRegistry;
    RegisterTopPanelControllers();  // the menu scene holds the top panel
    // The first name stands for the whole group. Returning here also skips InstallMenuLinks, so a
    // repeated call does not put the tutorial's overlays back over ones installed since then.
    if (ComponentRegistry::has("MainMenuSceneControl")) return;
    ComponentRegistry::addController<MainMenuSceneControl>("MainMenuSceneControl");
    ComponentRegistry::addController<menu>("menu");
    ComponentRegistry::addController<HomeScreenControl>("HomeScreenControl");
    ComponentRegistry::addController<HomeBonusZoneControl>("HomeBonusZoneControl");
    ComponentRegistry::addController<LeaderboardControl>("LeaderboardControl");
    ComponentRegistry::addController<LeaderboardListControl>("LeaderboardListControl");
    ComponentRegistry::addController<LeaderboardRowControl>("LeaderboardRowControl");
    ContactsControl::registerType();
    AccountPageControl::registerType();
    InstallMenuLinks();
}

}  // namespace zorvex::home
