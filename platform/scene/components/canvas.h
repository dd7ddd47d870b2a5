#pragma once
// Canvas: a root of drawing, or a nested one that sorts on its own.
#include <optional>

#include "platform/scene/node.h"

namespace zorvex::scene {

class Canvas : public ComponentOf<Canvas> {
public:
    static constexpr std::string_view kTypeName = "Canvas";
    static constexpr ComponentKind kKind = ComponentKind::Canvas;
    std::string_view typeName() const override { return kTypeName; }
    bool overrideSorting = false;  // nested canvases: sort on their own
    int sortingOrder = 0;
    // A root canvas's place on the screen, as fractions of the screen (x, y from its bottom-left
    // corner, width, height): the reference canvas is scaled to fit it, centred. None: the whole
    // screen. (Camera viewports on a wide layout put two portrait screens side by side.)
    std::optional<Rect> viewport;
    // A root canvas that covers the whole screen at reference scale (its rectangle is the
    // screen's, however wide): the backdrop of a wide layout.
    bool screenSpace = false;

    // A root canvas's own rectangle and its map onto the screen.
    Rect rootRect() const;
    WorldMap rootMap() const;
};

}  // namespace zorvex::scene
