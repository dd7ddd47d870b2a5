#pragma once
// Registers the game screen's controllers with the layout loader (once, at start-up).
namespace zorvex::board {
void RegisterGameScreens();
}
