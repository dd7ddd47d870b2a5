/*
 * Scrolls by shifting the content's anchoredPosition and keeps no scroll offset of its own: the
 * position is read back from how far the content's left and top edges lie beyond its parent's.
 * Drag events and lateUpdate() both move it through moveContent(), which clamps to scrollRange()
 * and reports changes. onDrag() leaves a velocity behind, and lateUpdate() plays it out once the
 * drag ends.
 */
#include "platform/scene/components/scroll_rect.h"
#include "platform/scene/scene_manager.h"

#include <algorithm>
#include <cmath>

namespace zorvex::scene {

Node* ScrollRect::content() const { return node().findOptional(contentPath); }

Node* ScrollRect::viewport() const {
    if (Node* v = node().findOptional(viewportPath)) return v;
    return &node();
}

// Measured against the content's direct parent, not viewport(). An axis on which the content fits
// has range 0.
Vec2 ScrollRect::scrollRange() const {
    Node* c = content();
    if (!c) return {};
    const Vec2 cs = c->size();
    const Vec2 vs = c->parentRect().size();
    return {std::max(0.f, cs.x - vs.x), std::max(0.f, cs.y - vs.y)};
}

// x runs from 0 at the left to 1 at the right, y from 1 at the top to 0 at the bottom. With a
// range of 300 and the content's top 75 above the view's, y is 1 - 75 / 300 = 0.75. Content that
// fits reads as left and top.
Vec2 ScrollRect::normalizedPosition() const {
    Node* c = content();
    if (!c) return {0, 1};
    const Rect cr = c->localRect();
    const Rect vr = c->parentRect();
    const Vec2 range = scrollRange();
    const float dx = vr.xMin() - cr.xMin();
    const float dy = cr.yMax() - vr.yMax();
    return {range.x > 0 ? std::clamp(dx / range.x, 0.f, 1.f) : 0.f, range.y > 0 ? std::clamp(1.f - dy / range.y, 0.f, 1.f) : 1.f};
}

void ScrollRect::setNormalizedPosition(Vec2 value) {
    Node* c = content();
    if (!c) return;
    const Rect cr = c->localRect();
    const Rect vr = c->parentRect();
    const Vec2 range = scrollRange();
    const Vec2 before = normalizedPosition();
    if (horizontal || range.x > 0) {
        const float dx = vr.xMin() - cr.xMin();
        const float want = std::clamp(value.x, 0.f, 1.f) * range.x;
        // dx grows as the content moves left, hence the minus; dy grows as it moves up.
        c->transform().anchoredPosition.x -= want - dx;
    }
    const float dy = cr.yMax() - vr.yMax();
    // With nothing to scroll this is 0, which brings the content's top back to the view's top.
    const float want = (1.f - std::clamp(value.y, 0.f, 1.f)) * range.y;
    c->transform().anchoredPosition.y += want - dy;
    if (normalizedPosition() != before) onValueChanged.raise(normalizedPosition());
}

void ScrollRect::moveContent(Vec2 delta) {
    Node* c = content();
    if (!c) return;
    const Rect cr = c->localRect();
    const Rect vr = c->parentRect();
    const Vec2 range = scrollRange();
    const Vec2 before = normalizedPosition();
    if (horizontal) {
        const float dx = vr.xMin() - cr.xMin();
        const float next = std::clamp(dx - delta.x, 0.f, range.x);
        c->transform().anchoredPosition.x -= next - dx;
        // Reaching either end stops the coasting on this axis.
        if (next == 0 || next == range.x) velocity_.x = 0;
    }
    if (vertical) {
        const float dy = cr.yMax() - vr.yMax();
        const float next = std::clamp(dy + delta.y, 0.f, range.y);
        c->transform().anchoredPosition.y += next - dy;
        if (next == 0 || next == range.y) velocity_.y = 0;
    }
    // Compared by normalized position, so a push against an end raises nothing.
    if (normalizedPosition() != before) onValueChanged.raise(normalizedPosition());
}

void ScrollRect::onBeginDrag(const PointerEvent& e) {
    dragging_ = true;
    velocity_ = {};
    onDragBegin.raise(e);
}

void ScrollRect::onDrag(const PointerEvent& e) {
    const Vec2 d{horizontal ? e.delta.x : 0.f, vertical ? e.delta.y : 0.f};
    moveContent(d);
    // The floor of a millisecond avoids dividing by zero and absurd speeds on very short frames.
    const float dt = static_cast<float>(std::max(1e-3, SceneManager::currentFrameTime()));
    velocity_ = d * (1.f / dt);
    lastDelta_ = d;
}

void ScrollRect::onEndDrag(const PointerEvent& e) {
    dragging_ = false;
    onDragEnd.raise(e);
}

void ScrollRect::lateUpdate() {
    if (dragging_ || !inertia) return;
    // Below one unit per second on both axes the motion ends, as the decay alone would only creep
    // toward zero.
    if (std::fabs(velocity_.x) < 1 && std::fabs(velocity_.y) < 1) {
        velocity_ = {};
        return;
    }
    const float dt = static_cast<float>(SceneManager::currentFrameTime());
    moveContent(velocity_ * dt);
    // decelerationRate is the share of speed left after one second, whatever the frame rate: 0.25
    // over half a second keeps 0.5.
    const float keep = std::pow(decelerationRate, dt);
    velocity_ = velocity_ * keep;
}

}  // namespace zorvex::scene
