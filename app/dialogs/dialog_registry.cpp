/*
 * Makes the dialog controllers known by name to the component registry, so that layouts can refer
 * to them.
 */
#include "app/dialogs/dialog_registry.h"

#include "app/dialogs/popup_template.h"
#include "app/dialogs/popup_window_control.h"
#include "platform/scene/layout_file.h"

namespace zorvex {

void RegisterDialogControllers() {
    using scene::ComponentRegistry;
    // One name stands for the whole group, since the five are added together; a repeated call
    // therefore adds neither controllers nor colours again.
    if (ComponentRegistry::has("PopupWindow")) return;
    AddDialogLayoutColors();
    ComponentRegistry::addController<PopupWindow>("PopupWindow");
    ComponentRegistry::addController<PopupContent>("PopupContent");
    ComponentRegistry::addController<PopupHeader>("PopupHeader");
    ComponentRegistry::addController<PopupUndoAnimation>("PopupUndoAnimation");
    ComponentRegistry::addController<PopupWindowControl>("PopupWindowControl");
}

}  // namespace zorvex
