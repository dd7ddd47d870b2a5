/*
 * Lets a control respond while its own flag and the groups above agree.
 */
#include "platform/scene/components/selectable.h"
#include "platform/scene/components/canvas_group.h"

namespace zorvex::scene {

bool Selectable::isInteractable(const Node& node) const { return interactable && groupInteractable(node); }

}  // namespace zorvex::scene
