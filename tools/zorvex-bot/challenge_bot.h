#pragma once
// zorvex-bot's challenges (--challenge NAME [--wager N], --accept): the challenge player on the
// menu, with the game screen's player for the rounds, until nothing is left to do.
#include "app/launcher/launcher.h"
#include "app/launcher/run.h"

namespace zorvex::launcher {

// Runs the challenges of `app`'s options; the exit status (0 when all went through).
int RunChallengeBot(Launcher& app, const Printer& print);

}  // namespace zorvex::launcher
