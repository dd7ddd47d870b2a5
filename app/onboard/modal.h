#pragma once
// A plain message modal with two buttons (a child of the scene's modal manager, named
// "Modal"): Show(text, callback) puts the text at "Panel/Message" and makes `callback` the left
// button's; either button runs its callback, clears both and hides the modal.
#include <array>
#include <functional>
#include <string>

#include "app/onboard/base_modal.h"
#include "platform/event.h"
#include "platform/scene/components.h"

namespace zorvex {

class Modal : public BaseModal {
public:
    static constexpr scene::BoundChild kMessage{"Panel/Message", "Text"};
    static constexpr scene::BoundChild kLeft{"Panel/LeftButton", "Button"};
    static constexpr scene::BoundChild kRight{"Panel/RightButton", "Button"};
    static constexpr std::array kBoundChildren{kMessage, kLeft, kRight};

    static void registerType();

    static inline Modal* instance = nullptr;

    // Shows the modal with `text`; `callback` runs on the left button. False when no modal exists.
    static bool Show(const std::string& text, std::function<void()> callback);
    void LeftButton();
    void RightButton();

    void awake() override;
    void onDestroy() override;

    scene::Text* message = nullptr;
    std::function<void()> leftBtnCallback;
    std::function<void()> rightBtnCallback;

private:
    void finish(std::function<void()>& callback);
    EventTokens events_;
};

}  // namespace zorvex
