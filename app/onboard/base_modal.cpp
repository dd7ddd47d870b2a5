#include "app/onboard/base_modal.h"

#include "platform/scene/node.h"

namespace zorvex {

void BaseModal::onEnable() { initPending_ = true; }

void BaseModal::onDisable() { initPending_ = false; }

void BaseModal::update() {
    // The first frame after the object became active: a fresh showing.
    if (!initPending_) return;
    initPending_ = false;
    Init();
    run(&ModalInfo::initAction);
}

void BaseModal::run(const ModalInfo::Callback ModalInfo::* callback) {
    // The callback may close the modal and drop the request: keep it alive while it runs.
    const std::shared_ptr<ModalInfo> request = info;
    if (!request) return;
    const ModalInfo::Callback& f = (*request).*callback;
    if (f) f(node());
}

}  // namespace zorvex
