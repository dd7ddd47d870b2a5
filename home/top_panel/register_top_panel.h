#pragma once
// Registers the top panel's controllers with the layout reader: the bar, the top-players strip,
// the undo shop, the profile card and screen, the dialogs' profile widget, the user search,
// and the circle screen with its tab bar.
namespace zorvex::home {

void RegisterTopPanelControllers();

}  // namespace zorvex::home
