/*
 * Makes the component types that layouts refer to known to the registry, by calling each area's
 * registration in turn. It should run before a layout that uses them is read.
 */
#include "app/launcher/controllers.h"

#include "app/dialogs/dialog_registry.h"
#include "app/startup/splash.h"
#include "app/onboard/onboard.h"
#include "app/settings_screen/settings_control.h"
#include "app/utils/disposable_scene_objects.h"
#include "app/utils/js_execute.h"
#include "app/widgets/pattern_animation.h"
#include "app/widgets/portrait_control.h"
#include "game/board/register_screens.h"
#include "home/contacts/register_contacts.h"
#include "home/circle/circle_screen_control.h"
#include "home/desktop/desktop.h"
#include "home/menu/register_menu.h"
#include "home/top_panel/register_top_panel.h"
#include "platform/scene/layout_file.h"

namespace zorvex {

void RegisterGameControllers() {
    // The dialog service calls this too when it is first used, so it has to tolerate repeats.
    RegisterDialogControllers();
    RegisterSettingsControllers();
    DisposableSceneObjects::registerType();
    if (!scene::ComponentRegistry::has("JSExecute")) JSExecute::registerType();
    PatternAnimation::registerTypes();
    RegisterOnboardControllers();
    if (!scene::ComponentRegistry::has("PortraitControl")) PortraitControl::registerType();
    if (!scene::ComponentRegistry::has("Splash")) startup::Splash::registerType();
    // One name stands for the whole group: if BoardControl is already registered, everything else
    // RegisterGameScreens() would add is skipped as well.
    if (!scene::ComponentRegistry::has("BoardControl")) board::RegisterGameScreens();
    home::RegisterMenuControllers();
    home::RegisterTopPanelControllers();
    home::RegisterContactsControllers();
    home::RegisterCircleControllers();
    if (!scene::ComponentRegistry::has("Desktop")) home::Desktop::registerType();
}

}  // namespace zorvex
