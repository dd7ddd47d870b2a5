#pragma once
// Mask: clips its subtree to its rectangle.
#include "platform/scene/node.h"

namespace zorvex::scene {

// Clips what is below it to its rectangle (drawing and hits).
class Mask : public ComponentOf<Mask> {
public:
    static constexpr std::string_view kTypeName = "Mask";
    static constexpr ComponentKind kKind = ComponentKind::Mask;
    std::string_view typeName() const override { return kTypeName; }
};

}  // namespace zorvex::scene
