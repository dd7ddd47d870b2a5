#pragma once
// The challenge row's screenshots (see challenge_screens.cpp); 0 when every one was written.
#include <string>

#include "app/launcher/run.h"

namespace zorvex::launcher {

int ChallengeScreens(const std::string& out, const Printer& print);

}  // namespace zorvex::launcher
