#pragma once
// Every controller the game's layouts attach (the dialog window and its parts, the screens),
// registered with the layout reader once at start-up. A new screen adds its controller here,
// so that the layout check sees it too. Safe to call more than once.
namespace zorvex {
void RegisterGameControllers();
}
