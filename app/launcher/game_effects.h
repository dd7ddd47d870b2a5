#pragma once
// What the server client shows and loads, wired to the game's real services: dialogs through
// the dialog service, scenes through the scene manager.
#include <string>

#include "app/dialogs/dialog_effects.h"

namespace zorvex::launcher {

// The scene the game opens with.
inline constexpr const char* kStartScene = "splash";

// The dialogs, the backdrop, payloads and scene loads as the dialog service's effects have them;
// the way back to the menu and the score to the game screen.
class GameEffects final : public DialogEffects {
public:
    void LoadScene(const std::string& name) override;
    void BackToMainMenu() override;
    int BoardScore() const override;
    // Through the start-up's installer (preferences and the session's values too).
    void SetPayload(const Payload& payload) override;
};

}  // namespace zorvex::launcher
