/*
 * Contains no arranging code itself: it combines the component base with LayoutGroup, names the
 * type and kind, and reports a vertical direction through isVertical().
 */
#pragma once
// VerticalLayoutGroup: lays its children out in a column.
#include "platform/scene/components/layout_group.h"
#include "platform/scene/node.h"

namespace zorvex::scene {

class VerticalLayoutGroup : public ComponentOf<VerticalLayoutGroup>, public LayoutGroup {
public:
    static constexpr std::string_view kTypeName = "VerticalLayoutGroup";
    static constexpr ComponentKind kKind = ComponentKind::VerticalLayoutGroup;
    std::string_view typeName() const override { return kTypeName; }
    bool isVertical() const override { return true; }
};

}  // namespace zorvex::scene
