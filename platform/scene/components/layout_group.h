#pragma once
// Layout groups and the layout pass: sizes from groups and fitters, applied top-down.
#include "platform/scene/node.h"
#include "platform/scene/types.h"

namespace zorvex::scene {

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup {
public:
    virtual ~LayoutGroup() = default;
    Padding padding;
    float spacing = 0;
    Alignment childAlignment = Alignment::UpperLeft;
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childForceExpandWidth = false;
    bool childForceExpandHeight = false;
    bool reverseArrangement = false;
    virtual bool isVertical() const = 0;
};

// Layout: sizes from layout groups and fitters, applied top-down over a subtree. Runs every
// frame after lateUpdate; call it directly when sizes must be right within the same frame.
void rebuildLayout(Node& root);
// The size a node asks for on an axis (0 = width, 1 = height).
float preferredSize(const Node& node, int axis);
float minSize(const Node& node, int axis);
float flexibleSize(const Node& node, int axis);

}  // namespace zorvex::scene
