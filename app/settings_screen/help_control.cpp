/*
 * Shows the help dialog and carries out the button chosen in it. A single component, created on
 * first use, holds the close callback and runs the delayed actions. Page and tutorial buttons go
 * through after(), which clicks, waits 0.1 seconds and then acts, while closing acts at once.
 */
#include "app/settings_screen/help_control.h"

#include "app/dialogs/popup_window_control.h"
#include "app/settings_screen/tutorial_hooks.h"
#include "app/sound/sound_manager.h"
#include "app/utils/kelvo_utils.h"
#include "game/session/game.h"
#include "platform/log.h"
#include "platform/routine.h"
#include "platform/scene/scene_manager.h"

namespace zorvex {

HelpControl* HelpControl::instance() {
    if (_instance) return _instance;
    scene::SceneManager* scenes = scene::SceneManager::current();
    if (!scenes) return nullptr;
    scene::Node& node = scenes->dontDestroyOnLoadScene().createRoot("Help");
    // The node sits in the scene that outlives scene changes, so the cached pointer stays usable
    // across them; onDestroy clears it if the component does go.
    _instance = &node.addComponent<HelpControl>();
    return _instance;
}

void HelpControl::onDestroy() {
    if (_instance == this) _instance = nullptr;
}

void HelpControl::openPage(const char* page) { KelvoUtils::OpenWeb(Game::settings().WebPage(page)); }

void HelpControl::after(std::function<void()> action) {
    SoundManager::PlayClick();
    // The action is passed as a parameter, not captured, because a coroutine keeps its parameters
    // in its own frame, while this temporary lambda is gone before the wait ends.
    startRoutine([](std::function<void()> then) -> Routine {
        co_await seconds(0.1);
        then();
    }(std::move(action)));
}

void HelpControl::ShowGameHelp(std::function<void()> closeAction) {
    HelpControl* self = instance();
    // Without a current scene manager no dialog opens, and closeAction is dropped without being
    // run.
    if (!self) return;
    self->closeCallback = std::move(closeAction);
    // Each page button closes the dialog (the dialog's own rule) before its action runs.
    PopupWindowControl::ShowHelp([self] { self->after([] { openPage(kGameRules); }); },
                                 [self] { self->after([] { openPage(kSupport); }); },
                                 [self] {
                                     self->after([] {
                                         TutorialHooks::RequestReplay();
                                         PopupWindowControl::ShowSimpleDialog("Zorvex", kReplayMessage,
                                                                              [] { SoundManager::PlayClick(); }, std::nullopt, 0);
                                     });
                                 },
                                 [self] { self->after([] { openPage(kTerms); }); },
                                 [self] { self->after([] { openPage(kFaq); }); },
                                 [self] {
                                     SoundManager::PlayClick();
                                     if (self->closeCallback) self->closeCallback();
                                 },
                                 0);
}

}  // namespace zorvex
