#pragma once
// The icon above a dialog window. Children named after the header types ("Portrait", "Undo",
// ...) are shown as they are; other types load their picture into a child
// "IconFromResources" made on first use.
#include <map>
#include <string>

#include "app/dialogs/popup_types.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex {

class PopupHeader : public scene::Behaviour {
public:
    scene::Node* trans = nullptr;
    std::map<std::string, scene::Node*, std::less<>> icons;
    scene::Image* image = nullptr;  // holds pictures loaded by name
    scene::Canvas* canvas = nullptr;

    void awake() override { bind(); }
    void onDisable() override;
    void bind();

    void SetActive(bool value);
    // Shows the icon of `type` with the header `height` tall; a type without a child and
    // without a picture leaves the header hidden.
    void SetIcon(PopupHeaderType type, float height);
    // Puts a downloaded picture into the portrait.
    void SetImage(const std::string& picture);
    float height() const;
    // How far below the header's top edge its visible icon reaches, in the window's units.
    float reach() const;

private:
    void buildIcons();
    void lower();
    bool iconsBuilt_ = false;
    bool raised_ = false;
    RoutineId lowerOrder_ = 0;
};

// A two-digit undo counter that counts up to 99 at 150 per second; the count is shared by every
// counter on screen and reset by whoever shows one.
class PopupUndoAnimation : public scene::Behaviour {
public:
    static float count;
    scene::Text* label = nullptr;
    void awake() override;
    void update() override;
    static std::string format(float value);
};

}  // namespace zorvex
