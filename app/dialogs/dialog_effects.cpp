/*
 * Passes the server client's requests for dialogs, sounds and scenes on to the window and the
 * scene manager. A simple dialog or a scene load falls back to the logging base class while no
 * scene manager exists, so the client also works without a screen.
 */
#include "app/dialogs/dialog_effects.h"

#include "app/dialogs/popup_window_control.h"
#include "app/sound/sound_manager.h"
#include "platform/log.h"

namespace zorvex {

void DialogEffects::ShowSimpleDialog(const std::string& title, const std::string& message, std::function<void()> action,
                                     std::optional<std::string> btnText, int param) {
    // The arguments are moved into just one of the two calls, so this branch has to return before
    // the second.
    if (!scene::SceneManager::current()) {
        LoggingEffects::ShowSimpleDialog(title, message, std::move(action), std::move(btnText), param);
        return;
    }
    PopupWindowControl::ShowSimpleDialog(title, message, std::move(action), std::move(btnText), param);
}

void DialogEffects::CloseAll() { PopupWindow::CloseAll(); }

void DialogEffects::PlayClick() { SoundManager::PlayClick(); }

void DialogEffects::ShowBackdrop() {
    // The backdrop belongs to an existing window; none is created for it here.
    if (!PopupWindow::instance) return;
    PopupWindow::Show(false);
    PopupWindow::Hide(0);
}

void DialogEffects::CloseWindow() { PopupWindow::Close(); }

void DialogEffects::LoadScene(const std::string& name) {
    scene::SceneManager* scenes = scene::SceneManager::current();
    if (!scenes) {
        LoggingEffects::LoadScene(name);
        return;
    }
    Log::log("LOAD SCENE " + name);
    scenes->loadScene(name);
}

void InstallDialogEffects() { ConnectionEffects::install(std::make_shared<DialogEffects>()); }

}  // namespace zorvex
