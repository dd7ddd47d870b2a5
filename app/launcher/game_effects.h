#pragma once
// What the server client shows and loads, wired to the game's real services: dialogs through
// the dialog service, scenes through the scene manager. Until the start-up and menu screens
// exist, the launcher's sign-in stands in for start-up (a request for "splash", an expired
// sign-in, loads it) and a small stand-in menu for the main menu.
#include <string>

#include "app/dialogs/dialog_effects.h"

namespace zorvex::launcher {

// The scene the game opens with.
inline constexpr const char* kStartScene = "sign_in";

// The dialogs, the backdrop and payloads as the dialog service's effects have them; scene loads
// go to the stand-ins, the way back to the menu and the score to the game screen.
class GameEffects final : public DialogEffects {
public:
    void LoadScene(const std::string& name) override;
    void BackToMainMenu() override;
    int BoardScore() const override;
    // Through the start-up's installer (preferences and the session's values too).
    void SetPayload(const Payload& payload) override;
};

}  // namespace zorvex::launcher
