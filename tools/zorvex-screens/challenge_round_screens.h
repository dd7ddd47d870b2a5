#pragma once
// A challenge round's screenshots (see challenge_round_screens.cpp); 0 when every one was written.
#include <string>

#include "app/launcher/run.h"

namespace zorvex::launcher {

int ChallengeRoundScreens(const std::string& out, const Printer& print);

}  // namespace zorvex::launcher
