#pragma once
// ScrollRect: drags, wheel and inertia move its content within the viewport.
#include "platform/scene/node.h"

#include <string>

namespace zorvex::scene {

class ScrollRect : public ComponentOf<ScrollRect> {
public:
    static constexpr std::string_view kTypeName = "ScrollRect";
    static constexpr ComponentKind kKind = ComponentKind::ScrollRect;
    std::string_view typeName() const override { return kTypeName; }

    bool horizontal = false;
    bool vertical = true;
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second
    std::string contentPath = "Viewport/Content";  // relative to this node
    std::string viewportPath = "Viewport";

    Signal<const PointerEvent&> onDragBegin;
    Signal<const PointerEvent&> onDragEnd;
    Signal<Vec2> onValueChanged;

    Node* content() const;
    Node* viewport() const;
    // 0..1 on each axis; x 0 = left, y 1 = top (the start of a vertical list).
    Vec2 normalizedPosition() const;
    void setNormalizedPosition(Vec2 value);
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void setVerticalNormalizedPosition(float v) { setNormalizedPosition({normalizedPosition().x, v}); }
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    void setHorizontalNormalizedPosition(float v) { setNormalizedPosition({v, normalizedPosition().y}); }
    bool dragging() const { return dragging_; }
    Vec2 velocity() const { return velocity_; }
    void stopMovement() { velocity_ = {}; }
    // Moves the content as a drag by this much would (mouse wheel), within its bounds.
    void scrollBy(Vec2 delta) { moveContent({horizontal ? delta.x : 0.f, vertical ? delta.y : 0.f}); }

    bool handlesDrag() const override { return true; }
    void onBeginDrag(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void onEndDrag(const PointerEvent& e) override;
    void lateUpdate() override;

private:
    void moveContent(Vec2 delta);
    Vec2 scrollRange() const;  // how far content can move on each axis (>= 0)
    bool dragging_ = false;
    Vec2 velocity_;
    Vec2 lastDelta_;
};

}  // namespace zorvex::scene
