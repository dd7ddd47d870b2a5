#pragma once
// Canvas: a root of drawing, or a nested one that sorts on its own.
#include "platform/scene/node.h"

namespace zorvex::scene {

class Canvas : public ComponentOf<Canvas> {
public:
    static constexpr std::string_view kTypeName = "Canvas";
    static constexpr ComponentKind kKind = ComponentKind::Canvas;
    std::string_view typeName() const override { return kTypeName; }
    bool overrideSorting = false;  // nested canvases: sort on their own
    int sortingOrder = 0;
};

}  // namespace zorvex::scene
