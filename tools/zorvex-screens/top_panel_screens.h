#pragma once
// The menu top's screenshots (see top_panel_screens.cpp); 0 when every one was written.
#include <string>

#include "app/launcher/run.h"

namespace zorvex::launcher {

// With `window`, the game runs in its real window (a display is needed) instead of headless.
int TopPanelScreens(const std::string& out, const Printer& print, bool window = false);

}  // namespace zorvex::launcher
