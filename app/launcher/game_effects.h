#pragma once
// What the server client shows and loads, wired to the game's real services: dialogs through
// the dialog service, scenes through the scene manager. Until the start-up and menu screens
// exist, the demo round stands in for both: a request for "splash" (an expired sign-in) or for
// the main menu reloads it, and it starts again from the sign-in.
#include <string>

#include "app/dialogs/dialog_effects.h"

namespace zorvex::launcher {

// The scene the game opens with.
inline constexpr const char* kStartScene = "demo_round";

// The dialogs, the backdrop and payloads as the dialog service's effects have them; scene loads
// and the board's score go to the demo round.
class GameEffects final : public DialogEffects {
public:
    void LoadScene(const std::string& name) override;
    void BackToMainMenu() override;
    int BoardScore() const override;
    // Through the start-up's installer (preferences and the session's values too).
    void SetPayload(const Payload& payload) override;
};

}  // namespace zorvex::launcher
