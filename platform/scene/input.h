#pragma once
// Pointer and key input as the scene graph sees it: reference-canvas coordinates (y up).
#include "platform/scene/types.h"

#include <string>

namespace zorvex::scene {

struct PointerEvent {
    int pointerId = 0;       // 0: the mouse or the first touch
    Vec2 position;           // where the pointer is now
    Vec2 pressPosition;      // where it went down
    Vec2 delta;              // movement since the previous event of this press
};

enum class Key {
    Back,       // Escape on the desktop, the device's back key on phones
    Return,
    Backspace,
    Delete,
    Left,
    Right,
    Home,
    End,
    Tab,
};

// One queued input happening, fed by a backend (SDL window, automation) and dispatched in the
// input phase of the next frame.
struct InputAction {
    enum class Kind { PointerDown, PointerMove, PointerUp, KeyDown, Text, Scroll } kind;
    int pointerId = 0;
    Vec2 position;
    Key key = Key::Back;
    std::string text;  // UTF-8, for Kind::Text
    Vec2 delta;        // Kind::Scroll: how far to move the list under the pointer
};

}  // namespace zorvex::scene
