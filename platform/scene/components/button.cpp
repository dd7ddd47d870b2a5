/*
 * Plays a press as a scale animation: pointer down and up set pressed_, and update() eases factor_
 * toward pressScale or back to 1, writing localScale from baseScale_ until it settles.
 */
#include "platform/scene/components/button.h"
#include "platform/scene/scene_manager.h"

#include <algorithm>
#include <cmath>

namespace zorvex::scene {

void Button::press() {
    if (!isInteractable(node())) return;
    onClick.raise();
}

void Button::onPointerDown(const PointerEvent&) {
    if (!isInteractable(node())) return;
    // Captured only at rest, since mid-animation localScale already includes factor_ and quick
    // repeated presses would shrink the button for good.
    if (!pressed_ && factor_ == 1.f) baseScale_ = node().transform().localScale;
    pressed_ = true;
}

void Button::onPointerUp(const PointerEvent&) { pressed_ = false; }

void Button::onPointerClick(const PointerEvent&) { press(); }

void Button::update() {
    if (!pressed_ && factor_ == 1.f) return;
    const float target = pressed_ ? pressScale : 1.f;
    // Capped at 1 so a long frame lands on the target instead of overshooting.
    const float step = static_cast<float>(std::min(1.0, SceneManager::currentFrameTime() * 18));
    factor_ += (target - factor_) * step;
    if (std::fabs(factor_ - target) < 0.002f) factor_ = target;
    node().transform().localScale = baseScale_ * factor_;
}

void Button::onDisable() {
    if (factor_ != 1.f) node().transform().localScale = baseScale_;
    factor_ = 1.f;
    pressed_ = false;
}

}  // namespace zorvex::scene
