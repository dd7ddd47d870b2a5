#pragma once
// Connects the menu to the tutorial (its explanations, and the running tutorial holding the
// menu's prompts back) and gives the profile the home page to hide and show. The top panel
// serves the top-players strip and its own overlays while it exists (home/top_panel/menu_links.h).
// Installed once, with the menu's controllers.
namespace zorvex::home {
void InstallMenuLinks();
}
