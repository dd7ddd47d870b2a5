/*
 * Supplies the kind and direction by which the layout pass takes x as the main axis, with the
 * settings held in LayoutGroup.
 */
#pragma once
// HorizontalLayoutGroup: lays its children out in a row.
#include "platform/scene/components/layout_group.h"
#include "platform/scene/node.h"

namespace zorvex::scene {

class HorizontalLayoutGroup : public ComponentOf<HorizontalLayoutGroup>, public LayoutGroup {
public:
    static constexpr std::string_view kTypeName = "HorizontalLayoutGroup";
    // groupOf() casts to this class on the strength of this value, so the two must stay paired.
    static constexpr ComponentKind kKind = ComponentKind::HorizontalLayoutGroup;
    std::string_view typeName() const override { return kTypeName; }
    bool isVertical() const override { return false; }
};

}  // namespace zorvex::scene
