#pragma once
// Whether the first-game tutorial round is being played, as the dialogs need to know it (the
// undo dialogs look different during the tutorial and its undo lesson skips to the last page).
// The tutorial installs its own query; until then the flag reads false. Tests set it outright.
#include <functional>

namespace zorvex {

class TutorialFlag {
public:
    static bool IsActive();
    // The query the dialogs ask (empty: always false).
    static void Install(std::function<bool()> query);
    // A fixed answer, for tests and tools.
    static void SetStub(bool active);
};

}  // namespace zorvex
