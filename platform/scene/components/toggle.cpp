/*
 * Changes the on/off state, shows it on the checkmark child, then notifies listeners unless the
 * value was set quietly.
 */
#include "platform/scene/components/toggle.h"

namespace zorvex::scene {

void Toggle::setIsOn(bool value) {
    if (value == isOn_) return;
    isOn_ = value;
    showState();
    onValueChanged.raise(value);
}

void Toggle::setIsOnWithoutNotify(bool value) {
    isOn_ = value;
    showState();
}

void Toggle::onPointerClick(const PointerEvent&) {
    if (isInteractable(node())) setIsOn(!isOn_);
}

void Toggle::showState() {
    // Before attachment the state is just stored; onEnable shows it.
    if (!attached()) return;
    if (Node* mark = node().findDeep("Checkmark"); mark && mark != &node()) mark->setActive(isOn_);
}

}  // namespace zorvex::scene
