#pragma once
// Image: a named picture (plain, nine-sliced or filled), or a rectangle of its colour.
#include "platform/scene/components/graphic.h"
#include "platform/scene/node.h"

#include <string>

namespace zorvex::scene {

class Image : public ComponentOf<Image>, public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };

    static constexpr std::string_view kTypeName = "Image";
    static constexpr ComponentKind kKind = ComponentKind::Image;
    std::string_view typeName() const override { return kTypeName; }

    std::string sprite;  // a named picture; empty draws a plain rectangle of the colour
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;  // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; Radial: 0 top
    float fillAmount = 1.f;
    bool preserveAspect = false;
    // Sized rectangles round their own corners when they have no picture.
    float cornerRadius = 0;

    // Gives the node the picture's own size (no change when the picture is unknown).
    void setNativeSize();
};

}  // namespace zorvex::scene
