/*
 * Joins a dialog node's image, button and label to one replaceable action. The constructor
 * subscribes press() to the button's click, and press() plays the sound, closes the window if the
 * flags allow it and hands over to RunAction(). The parts that need a node, image, button or text
 * check for it first, so a control built on a null node does nothing when it is used.
 */
#include "app/dialogs/button_control.h"

#include "app/dialogs/popup_types.h"
#include "app/dialogs/popup_window.h"
#include "app/sound/sound_manager.h"

namespace zorvex {

ButtonControl::ButtonControl(scene::Node* node, PopupWindow* window) : trans(node), popupWindow(window), labelControl(node) {
    if (!node) return;
    image = node->getComponent<scene::Image>();
    button = node->getComponent<scene::Button>();
    // The handler captures this control's address, so the control must stay where it was built
    // while click_ holds the subscription.
    if (button) click_ = button->onClick.subscribe([this] { press(); });
}

void ButtonControl::SetActive(bool value) {
    if (trans) trans->setActive(value);
}

void ButtonControl::SetAction(std::function<void()> action, int param) {
    // Action and flags are replaced together, so a DONT_CLOSE from an earlier action does not
    // linger.
    buttonAction = std::move(action);
    flags = param;
}

void ButtonControl::RunAction() {
    if (buttonAction) {
        // The callback may replace the button's action (a rebuild from inside it): run a copy.
        std::function<void()> action = buttonAction;
        action();
    }
}

void ButtonControl::setInteractable(bool value) {
    if (button) button->interactable = value;
}

void ButtonControl::setColor(scene::Color value) {
    if (image) image->color = value;
    if (auto* s = labelControl.shadow(); s && s->enabled) s->color = lightShadowOf(value, s->color.a);
}

void ButtonControl::press() {
    SoundManager::PlayClick(false);
    if (!(flags & DONT_CLOSE) && popupWindow) popupWindow->close();
    RunAction();
}

}  // namespace zorvex
