/*
 * Shows a message with two buttons through one shared instance. awake binds the parts and
 * registers the instance, Show sets the text and the left button's action, and either button ends
 * in finish, which hides the modal.
 */
#include "app/onboard/modal.h"

#include "platform/scene/layout_file.h"

namespace zorvex {

void Modal::registerType() { scene::ComponentRegistry::addController<Modal>("Modal"); }

void Modal::awake() {
    instance = this;
    message = bindChild(kMessage)->getComponent<scene::Text>();
    events_ += bindChild(kLeft)->getComponent<scene::Button>()->onClick.subscribe([this] { LeftButton(); });
    events_ += bindChild(kRight)->getComponent<scene::Button>()->onClick.subscribe([this] { RightButton(); });
}

void Modal::onDestroy() {
    if (instance == this) instance = nullptr;
}

bool Modal::Show(const std::string& text, std::function<void()> callback) {
    // Without a live modal nothing is shown and the callback is dropped; the caller learns it from
    // the result.
    if (!instance) return false;
    instance->node().setActive(true);
    instance->message->setText(text);
    instance->leftBtnCallback = std::move(callback);
    return true;
}

void Modal::LeftButton() { finish(leftBtnCallback); }

void Modal::RightButton() { finish(rightBtnCallback); }

void Modal::finish(std::function<void()>& callback) {
    // Hidden first, so the callback may show the modal again.
    std::function<void()> f = std::move(callback);
    // Both are cleared before f runs: f may call Show, and clearing later would erase its new
    // callback.
    leftBtnCallback = nullptr;
    rightBtnCallback = nullptr;
    node().setActive(false);
    if (f) f();
}

}  // namespace zorvex
