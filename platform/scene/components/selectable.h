#pragma once
// The base of the controls: interactable, within the opacity groups above.
#include "platform/scene/node.h"

namespace zorvex::scene {

// Shared by the controls: interactable, and whether the opacity groups above let it be.
class Selectable {
public:
    virtual ~Selectable() = default;
    bool interactable = true;
    bool isInteractable(const Node& node) const;
};

}  // namespace zorvex::scene
