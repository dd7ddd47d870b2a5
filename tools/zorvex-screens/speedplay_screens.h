#pragma once
// The speed play states of the game screen: the offer on a first number ending in 33, the
// countdown on the big tile, the window's end, the free speed play offer and the saved speed
// button, with the jackpot banner on screen; and the wide layout of a desktop monitor.
#include <string>

#include "app/launcher/run.h"

namespace zorvex::scene {
class Automation;
}

// When a speed play offer is up, saves it for later (or skips it), as a player keeping to the
// board would.
void PutAwaySpeedPlayOffer(zorvex::scene::Automation& ui);

// Writes the screenshots into `out`; returns 0, or 1 when one could not be taken.
int SpeedPlayScreens(const std::string& out, const zorvex::launcher::Printer& print);
// The wide layout of a desktop monitor (run by SpeedPlayScreens).
int DesktopScreens(const std::string& out, const zorvex::launcher::Printer& print);
