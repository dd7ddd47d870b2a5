#pragma once
#include <string>

// One screenshot per tutorial step and of the two information pages into `out`; 0 on success.
int RunTutorialScreens(const std::string& out);
