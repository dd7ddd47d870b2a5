#include "app/launcher/controllers.h"

#include "app/demo/demo_round_control.h"
#include "app/dialogs/dialog_registry.h"
#include "platform/scene/layout_file.h"

namespace zorvex {

void RegisterGameControllers() {
    RegisterDialogControllers();
    if (!scene::ComponentRegistry::has("DemoRoundControl")) DemoRoundControl::registerType();
}

}  // namespace zorvex
