#include "app/launcher/game_effects.h"

#include "app/demo/demo_round_control.h"
#include "app/dialogs/popup_window.h"
#include "app/dialogs/popup_window_control.h"
#include "game/session/game.h"
#include "platform/log.h"
#include "platform/scene/scene_manager.h"

namespace zorvex::launcher {

void GameEffects::ShowSimpleDialog(const std::string& title, const std::string& message, std::function<void()> action,
                                   std::optional<std::string> btnText, int param) {
    PopupWindowControl::ShowSimpleDialog(title, message, std::move(action), std::move(btnText), param);
}

void GameEffects::CloseAll() { PopupWindow::CloseAll(); }

void GameEffects::ShowBackdrop() { PopupWindow::Show(false); }

void GameEffects::CloseWindow() { PopupWindow::Close(); }

void GameEffects::LoadScene(const std::string& name) {
    scene::SceneManager* scenes = scene::SceneManager::current();
    if (!scenes) return;
    // The start-up screen is not built yet: the demo round signs in on its own.
    const std::string target = name == "splash" ? std::string(kStartScene) : name;
    Log::log("load scene " + target);
    scenes->loadScene(target);
}

void GameEffects::BackToMainMenu() { LoadScene(kStartScene); }

void GameEffects::SetPayload(const Payload& payload) { Game::setPayload(payload); }

int GameEffects::BoardScore() const { return DemoRoundControl::Score(); }

}  // namespace zorvex::launcher
