// The game's entry point. Grows with the game; for now it reports what it is.
#include "platform/log.h"

int main() {
    zorvex::Log::log("Zorvex: nothing to play yet");
    return 0;
}
