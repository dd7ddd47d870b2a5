#pragma once
// The base of what is drawn: a colour and whether it takes pointer hits.
#include "platform/scene/types.h"

namespace zorvex::scene {

// Anything drawn: a colour and whether it takes pointer hits.
class Graphic {
public:
    virtual ~Graphic() = default;
    Color color;
    bool raycastTarget = true;
};

}  // namespace zorvex::scene
