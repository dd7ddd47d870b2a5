/*
 * Per-frame behaviours for small visuals: a looping flipbook or number reel, a text that follows
 * its image's colour, and a scale copied onto a node. The first two look up their image and text
 * in awake and skip the work when a component is missing. They repaint on a change rather than on
 * every frame.
 */
#include "game/views/small_components.h"

#include <cmath>

#include "platform/random.h"

namespace zorvex::board {

void TileSpin::configure(const json& values) {
    if (values.has("disableOnAwake")) disableOnAwake = values.getBoolean("disableOnAwake");
    if (values.has("speed")) speed = static_cast<float>(values.getNumber("speed"));
    if (values.has("sprites")) {
        const json list = values.getArray("sprites");
        // Names are appended, so configuring twice lengthens the strip instead of replacing it.
        for (std::size_t i = 0; i < list.length(); ++i) sprites.push_back(list.value(i).string_value());
    }
}

void TileSpin::awake() {
    image = node().getComponent<scene::Image>();
    text_ = node().getComponentInChildren<scene::Text>(true);
    if (disableOnAwake) node().setActive(false);
}

void TileSpin::onEnable() {
    index = 0;
    // No frame has the number -1, so the first update counts as a change, even at frame 0.
    shown_ = -1;
    if (image && !sprites.empty()) image->sprite = sprites.back();
}

void TileSpin::update() {
    const std::size_t count = sprites.empty() ? 12 : sprites.size();
    // At speed 1 this advances 150 frames per second: with 12 frames, 11.5 plus 2.5 (one step at
    // 60 Hz) is 14 and wraps to 2. Speed has to stay at 0 or above, since fmod keeps the sign and
    // the frame becomes an array index.
    index = std::fmod(index + speed * 150.f * static_cast<float>(deltaTime()), static_cast<float>(count));
    const int frame = static_cast<int>(std::floor(index));
    if (frame == shown_) return;
    shown_ = frame;
    if (image && !sprites.empty()) image->sprite = sprites[static_cast<std::size_t>(frame)];
    // Without pictures the reel flips through numbers.
    if (sprites.empty() && text_) text_->setText(std::to_string(Random::shared().range(1, 1001)));
}

void ButtonState::configure(const json& values) {
    if (values.has("useTextColor")) useTextColor = values.getBoolean("useTextColor");
}

void ButtonState::awake() {
    buttonImage = node().getComponent<scene::Image>();
    text = node().getComponentInChildren<scene::Text>(true);
}

void ButtonState::update() {
    if (!useTextColor || !buttonImage || !text) return;
    const scene::Color c = buttonImage->color;
    const float d = (c.r - buttonColor.r) * (c.r - buttonColor.r) + (c.g - buttonColor.g) * (c.g - buttonColor.g) +
                    (c.b - buttonColor.b) * (c.b - buttonColor.b) + (c.a - buttonColor.a) * (c.a - buttonColor.a);
    if (d < 1e-10f) return;
    buttonColor = c;
    if (text->outline.enabled && text->shadow.enabled)
        text->color = {std::min(1.f, c.r + 0.1f), std::min(1.f, c.g + 0.1f), std::min(1.f, c.b + 0.1f), 1.f};
}

void AnimHelper::lateUpdate() {
    node().transform().localScale = scale;
    // onDisable clears the flag, so a node switched on again is not hidden at once.
    if (disableObject) node().setActive(false);
}

}  // namespace zorvex::board
