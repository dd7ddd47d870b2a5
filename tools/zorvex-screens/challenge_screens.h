#pragma once
// The challenge row's screenshots (see challenge_screens.cpp); 0 when every one was written.
// `window`: in the real window (under xvfb-run, say) instead of headless.
#include <string>

#include "app/launcher/run.h"

namespace zorvex::launcher {

int ChallengeScreens(const std::string& out, const Printer& print, bool window = false);

}  // namespace zorvex::launcher
