#pragma once
// ContentSizeFitter: sizes a node from what its content asks for.
#include "platform/scene/node.h"

namespace zorvex::scene {

class ContentSizeFitter : public ComponentOf<ContentSizeFitter> {
public:
    static constexpr std::string_view kTypeName = "ContentSizeFitter";
    static constexpr ComponentKind kKind = ComponentKind::ContentSizeFitter;
    std::string_view typeName() const override { return kTypeName; }
    enum class Fit { Unconstrained, MinSize, PreferredSize };
    Fit horizontalFit = Fit::Unconstrained;
    Fit verticalFit = Fit::Unconstrained;
};

}  // namespace zorvex::scene
