#include "app/launcher/game_effects.h"

#include "app/demo/demo_round_control.h"
#include "app/startup/set_payload.h"

namespace zorvex::launcher {

void GameEffects::LoadScene(const std::string& name) {
    // The start-up screen is not built yet: the demo round signs in on its own.
    DialogEffects::LoadScene(name == "splash" ? std::string(kStartScene) : name);
}

void GameEffects::BackToMainMenu() { LoadScene(kStartScene); }

int GameEffects::BoardScore() const { return DemoRoundControl::Score(); }

void GameEffects::SetPayload(const Payload& payload) { startup::SetPayload(payload); }

}  // namespace zorvex::launcher
