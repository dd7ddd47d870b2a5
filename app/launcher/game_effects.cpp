#include "app/launcher/game_effects.h"

#include "home/desktop/desktop.h"

#include "app/startup/set_payload.h"
#include "game/board/board_control.h"
#include "game/summary/gameplay_scene_control.h"

namespace zorvex::launcher {

void GameEffects::LoadScene(const std::string& name) {
    // On a window wider than tall the game screen comes in the wide layout, beside the menu.
    DialogEffects::LoadScene(home::Desktop::SceneFor(name));
}

void GameEffects::BackToMainMenu() { board::GameplaySceneControl::BackToMainMenu(); }

int GameEffects::BoardScore() const { return board::BoardControl::instance ? board::BoardControl::instance->score() : 0; }

void GameEffects::SetPayload(const Payload& payload) { startup::SetPayload(payload); }

}  // namespace zorvex::launcher
