#pragma once
// What the server client shows and loads, wired to the game's real services: dialogs through
// the dialog service, scenes through the scene manager. Until the start-up and menu screens
// exist, the demo round stands in for both: a request for "splash" (an expired sign-in) or for
// the main menu reloads it, and it starts again from the sign-in.
#include <string>

#include "net/connection/connection_effects.h"

namespace zorvex::launcher {

// The scene the game opens with.
inline constexpr const char* kStartScene = "demo_round";

class GameEffects final : public ConnectionEffects {
public:
    void ShowSimpleDialog(const std::string& title, const std::string& message, std::function<void()> action,
                          std::optional<std::string> btnText, int param) override;
    void CloseAll() override;
    void ShowBackdrop() override;
    void CloseWindow() override;
    void LoadScene(const std::string& name) override;
    void BackToMainMenu() override;
    void SetPayload(const Payload& payload) override;
    int BoardScore() const override;
};

}  // namespace zorvex::launcher
