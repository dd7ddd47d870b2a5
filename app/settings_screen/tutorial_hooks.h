#pragma once
// What the settings and help screens ask of the first-game tutorial, which answers once it
// exists: whether its step that introduces hints has been reached (the hint switches stay
// locked before it), and the request to play it again in the next game. Until the tutorial
// installs its answers, no step locks anything and a replay only clears the preference
// "tutorial" (the next game then starts the tutorial).
#include <functional>

namespace zorvex {

class TutorialHooks {
public:
    // True while a tutorial runs and has not yet reached its hints step.
    static bool HintSwitchesLocked();
    static void InstallHintsStepReached(std::function<bool()> query);

    // Deletes "tutorial", saves, and tells the tutorial when it listens.
    static void RequestReplay();
    static void InstallReplayListener(std::function<void()> listener);
};

}  // namespace zorvex
