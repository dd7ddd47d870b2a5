#pragma once
// CanvasGroup: opacity, interactivity and hit blocking for a subtree.
#include "platform/scene/node.h"

namespace zorvex::scene {

class CanvasGroup : public ComponentOf<CanvasGroup> {
public:
    static constexpr std::string_view kTypeName = "CanvasGroup";
    static constexpr ComponentKind kKind = ComponentKind::CanvasGroup;
    std::string_view typeName() const override { return kTypeName; }
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};

// Product of the opacity groups above and on a node.
float groupAlpha(const Node& node);
// Whether the groups above let pointer hits through / let controls act.
bool groupBlocksRaycasts(const Node& node);
bool groupInteractable(const Node& node);

}  // namespace zorvex::scene
