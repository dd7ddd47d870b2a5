#pragma once
// A thin wrapper over one dialog button: its background (whose colour is the button colour),
// its label and the callback it runs. A press plays the click, closes the window that holds
// the button unless the button carries DONT_CLOSE, and then runs the callback, so a callback
// that asks for another dialog finds the window free.
#include <functional>
#include <string>

#include "app/dialogs/label_control.h"
#include "platform/event.h"
#include "platform/scene/components.h"

namespace zorvex {

class PopupWindow;

class ButtonControl {
public:
    static constexpr int NONE = 0;
    static constexpr int DONT_CLOSE = 1;

    ButtonControl() = default;
    // `window` is the window that holds the button (null for a button outside a window).
    ButtonControl(scene::Node* node, PopupWindow* window);
    ButtonControl(const ButtonControl&) = delete;
    ButtonControl& operator=(const ButtonControl&) = delete;

    scene::Node* trans = nullptr;
    PopupWindow* popupWindow = nullptr;
    scene::Image* image = nullptr;
    scene::Button* button = nullptr;
    std::function<void()> buttonAction;
    LabelControl labelControl;
    int flags = NONE;

    scene::Node* Transform() const { return trans; }
    bool exists() const { return trans != nullptr; }
    void SetActive(bool value);
    bool activeSelf() const { return trans && trans->activeSelf(); }
    void SetAction(std::function<void()> action, int param);
    void RunAction();

    bool interactable() const { return button && button->interactable; }
    void setInteractable(bool value);
    std::string text() const { return labelControl.text(); }
    void setText(const std::string& value) { labelControl.setText(value); }
    scene::Color color() const { return image ? image->color : scene::Color::clear(); }
    // Sets the background colour, and the label's shadow to the matching light colour keeping
    // the shadow's alpha.
    void setColor(scene::Color value);

    // What a press does (also what a tap on the button runs).
    void press();

private:
    EventToken click_;
};

}  // namespace zorvex
