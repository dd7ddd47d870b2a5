#pragma once
// Button: a click, and a little press-down scale while held.
#include "platform/scene/components/selectable.h"
#include "platform/scene/node.h"

namespace zorvex::scene {

class Button : public ComponentOf<Button>, public Selectable {
public:
    static constexpr std::string_view kTypeName = "Button";
    static constexpr ComponentKind kKind = ComponentKind::Button;
    std::string_view typeName() const override { return kTypeName; }

    Signal<> onClick;
    float pressScale = 0.94f;  // scale while held down

    // Presses it as a click would (when interactable).
    void press();
    bool pressed() const { return pressed_; }

    bool handlesClick() const override { return true; }
    void onPointerDown(const PointerEvent&) override;
    void onPointerUp(const PointerEvent&) override;
    void onPointerClick(const PointerEvent&) override;
    void update() override;
    void onDisable() override;

private:
    bool pressed_ = false;
    float factor_ = 1.f;
    Vec2 baseScale_{1, 1};
};

}  // namespace zorvex::scene
