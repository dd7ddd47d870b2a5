#include "app/launcher/game_effects.h"

#include "app/startup/set_payload.h"
#include "game/board/board_control.h"
#include "game/summary/gameplay_scene_control.h"

namespace zorvex::launcher {

void GameEffects::LoadScene(const std::string& name) {
    // The start-up screen is not built yet: the launcher's sign-in stands in for it.
    DialogEffects::LoadScene(name == "splash" ? std::string(kStartScene) : name);
}

void GameEffects::BackToMainMenu() { board::GameplaySceneControl::BackToMainMenu(); }

int GameEffects::BoardScore() const { return board::BoardControl::instance ? board::BoardControl::instance->score() : 0; }

void GameEffects::SetPayload(const Payload& payload) { startup::SetPayload(payload); }

}  // namespace zorvex::launcher
