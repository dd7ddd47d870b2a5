/*
 * Collects what an opener wants from a modal before that modal may exist. The setters store by
 * move and return the request itself for chaining. Actions given to Invoke() run at once when obj
 * is set; otherwise they wait in invokeList until InvokeActions() is called.
 */
#include "app/onboard/modal_info.h"

namespace zorvex {

ModalInfo& ModalInfo::Init(Callback action) {
    initAction = std::move(action);
    return *this;
}
ModalInfo& ModalInfo::SetButtonCallback(Callback callback) {
    btn1Callback = std::move(callback);
    return *this;
}
ModalInfo& ModalInfo::SetButton2Callback(Callback callback) {
    btn2Callback = std::move(callback);
    return *this;
}
ModalInfo& ModalInfo::SetButton3Callback(Callback callback) {
    btn3Callback = std::move(callback);
    return *this;
}
ModalInfo& ModalInfo::SetButton4Callback(Callback callback) {
    btn4Callback = std::move(callback);
    return *this;
}
ModalInfo& ModalInfo::SetCloseCallback(Callback callback) {
    closeCallback = std::move(callback);
    return *this;
}

ModalInfo& ModalInfo::SetField(std::string name, std::string value) {
    for (auto& [n, v] : fields)
        if (n == name) {
            v = std::move(value);
            return *this;
        }
    fields.emplace_back(std::move(name), std::move(value));
    return *this;
}

// The pointer leads into the fields vector, so a later SetField() that adds a name may invalidate
// it.
const std::string* ModalInfo::Field(std::string_view name) const {
    for (const auto& [n, v] : fields)
        if (n == name) return &v;
    return nullptr;
}

ModalInfo& ModalInfo::Invoke(std::function<void()> action) {
    if (!action) return *this;
    if (obj) {
        action();
    } else {
        invokeList.push_back(std::move(action));
    }
    return *this;
}

void ModalInfo::InvokeActions() {
    // An action may queue another; run until none is left.
    while (!invokeList.empty()) {
        // The batch leaves the list first, so an action that queues another does not grow the
        // vector being walked.
        std::vector<std::function<void()>> now = std::move(invokeList);
        invokeList.clear();
        for (auto& action : now) action();
    }
}

}  // namespace zorvex
