#pragma once
// Connects the menu to the screens around it: the top-players strip and the overlays of the top
// panel (settings, profile, user search), the tutorial's pages, and the home page the profile
// hides and shows. Installed once, with the menu's controllers.
namespace zorvex::home {
void InstallMenuLinks();
}
