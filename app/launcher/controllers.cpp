#include "app/launcher/controllers.h"

#include "app/dialogs/dialog_registry.h"
#include "app/launcher/sign_in_control.h"
#include "app/widgets/portrait_control.h"
#include "game/board/register_screens.h"
#include "platform/scene/layout_file.h"

namespace zorvex {

void RegisterGameControllers() {
    RegisterDialogControllers();
    if (!scene::ComponentRegistry::has("PortraitControl")) PortraitControl::registerType();
    if (!scene::ComponentRegistry::has("SignInControl")) launcher::SignInControl::registerType();
    if (!scene::ComponentRegistry::has("BoardControl")) board::RegisterGameScreens();
}

}  // namespace zorvex
