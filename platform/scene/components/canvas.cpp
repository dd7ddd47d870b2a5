/*
 * Holds the screen width shared by root canvases and works out the scale and offset that fit the
 * reference canvas into its part of the screen.
 */
#include "platform/scene/components/canvas.h"

#include <algorithm>

namespace zorvex::scene {

namespace {
float screenWidth_ = kReferenceWidth;
}  // namespace

float screenWidth() { return screenWidth_; }
void setScreenWidth(float width) { screenWidth_ = std::max(kReferenceWidth, width); }

Rect Canvas::rootRect() const {
    if (screenSpace) return {0, 0, screenWidth(), kReferenceHeight};
    return {0, 0, kReferenceWidth, kReferenceHeight};
}

WorldMap Canvas::rootMap() const {
    if (screenSpace) return {};
    const Rect v = viewport.value_or(Rect{0, 0, 1, 1});
    const Rect place{v.x * screenWidth(), v.y * kReferenceHeight, v.width * screenWidth(), v.height * kReferenceHeight};
    // The smaller ratio keeps the whole canvas inside its place. On a screen twice the reference
    // width, viewport {0.5, 0, 0.5, 1} gives s = 1 and offset.x = kReferenceWidth.
    const float s = std::min(place.width / kReferenceWidth, place.height / kReferenceHeight);
    WorldMap m;
    m.scale = {s, s};
    m.offset = {place.x + (place.width - kReferenceWidth * s) / 2, place.y + (place.height - kReferenceHeight * s) / 2};
    return m;
}

}  // namespace zorvex::scene
