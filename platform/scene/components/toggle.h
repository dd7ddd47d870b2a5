#pragma once
// Toggle: an on/off state that its child "Checkmark" shows.
#include "platform/scene/components/selectable.h"
#include "platform/scene/node.h"

namespace zorvex::scene {

class Toggle : public ComponentOf<Toggle>, public Selectable {
public:
    static constexpr std::string_view kTypeName = "Toggle";
    static constexpr ComponentKind kKind = ComponentKind::Toggle;
    std::string_view typeName() const override { return kTypeName; }

    Signal<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void setIsOn(bool value);
    void setIsOnWithoutNotify(bool value);

    bool handlesClick() const override { return true; }
    void onPointerClick(const PointerEvent&) override;
    void onEnable() override { showState(); }

private:
    void showState();  // the child "Checkmark" shows the state
    bool isOn_ = false;
};

}  // namespace zorvex::scene
