#pragma once
// LayoutElement: what a node asks of the layout group it sits in.
#include "platform/scene/node.h"

namespace zorvex::scene {

class LayoutElement : public ComponentOf<LayoutElement> {
public:
    static constexpr std::string_view kTypeName = "LayoutElement";
    static constexpr ComponentKind kKind = ComponentKind::LayoutElement;
    std::string_view typeName() const override { return kTypeName; }
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
};

}  // namespace zorvex::scene
