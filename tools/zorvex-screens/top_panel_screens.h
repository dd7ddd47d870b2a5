#pragma once
// The menu top's screenshots (see top_panel_screens.cpp); 0 when every one was written.
#include <string>

#include "app/launcher/run.h"

namespace zorvex::launcher {

int TopPanelScreens(const std::string& out, const Printer& print);

}  // namespace zorvex::launcher
