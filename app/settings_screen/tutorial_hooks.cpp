/*
 * Holds two replaceable callbacks through which the settings and help screens reach the tutorial
 * without depending on it.
 */
#include "app/settings_screen/tutorial_hooks.h"

#include "app/dialogs/tutorial_flag.h"
#include "app/settings/preference_keys.h"
#include "platform/preferences.h"

namespace zorvex {
namespace {
std::function<bool()>& hintsReached() {
    static std::function<bool()> query;
    return query;
}
std::function<void()>& replayListener() {
    static std::function<void()> listener;
    return listener;
}
}  // namespace

// The order matters: calling an empty std::function throws, so the query is tested before it is
// asked.
bool TutorialHooks::HintSwitchesLocked() { return TutorialFlag::IsActive() && hintsReached() && !hintsReached()(); }
void TutorialHooks::InstallHintsStepReached(std::function<bool()> query) { hintsReached() = std::move(query); }

void TutorialHooks::RequestReplay() {
    Preferences& prefs = Preferences::current();
    prefs.deleteKey(prefs::TUTORIAL);
    // Saved before the listener runs, so the listener finds the key already gone.
    prefs.save();
    if (replayListener()) replayListener()();
}
void TutorialHooks::InstallReplayListener(std::function<void()> listener) { replayListener() = std::move(listener); }

}  // namespace zorvex
