#pragma once
// The undo's states on the game screen, from a game of their own (see undo_screens.cpp).
#include <string>

#include "app/launcher/run.h"

// Writes 15_undo_lesson ... 22_undo_used_icons into `out`; false when a state did not come up.
bool UndoScreens(const std::string& out, const zorvex::launcher::Printer& print);
