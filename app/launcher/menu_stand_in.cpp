/*
 * Wires the menu's Play button to a click sound and the switch to the game screen; events_ holds
 * the subscription.
 */
#include "app/launcher/menu_stand_in.h"

#include "app/sound/sound_manager.h"
#include "net/connection/connection_effects.h"
#include "platform/scene/components.h"
#include "platform/scene/layout_file.h"

namespace zorvex::launcher {

void MenuStandInControl::registerType() {
    scene::ComponentRegistry::addController<MenuStandInControl>("MenuStandInControl");
}

void MenuStandInControl::awake() {
    // A layout without Play, or whose Play has no button, is accepted: nothing is wired.
    if (scene::Node* play = node().findOptional("Play"))
        if (auto* b = play->getComponent<scene::Button>())
            events_ += b->onClick.subscribe([] {
                SoundManager::PlayClick();
                ConnectionEffects::current().LoadScene(GAME_SCENE);
            });
}

}  // namespace zorvex::launcher
