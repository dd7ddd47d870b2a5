#pragma once
// One request for a modal: its name, the callbacks the opener hands it and the actions that
// wait until the modal is on screen. ModalManager::Open() returns it; the setters return the
// same request so that calls chain:
//
//     ModalManager::instance->Open("PhoneLogin")
//         ->Init([](scene::Node& m) { ... })
//         .SetButtonCallback([](scene::Node& m) { ... })
//         .SetCloseCallback([](scene::Node& m) { ... });
//
// Every callback receives the modal's scene object (node.getComponent<PhoneLoginModal>()).
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zorvex::scene {
class Node;
}

namespace zorvex {

class ModalInfo {
public:
    using Callback = std::function<void(scene::Node& modal)>;

    explicit ModalInfo(std::string name) : _name(std::move(name)) {}

    const std::string& name() const { return _name; }

    ModalInfo& Init(Callback action);
    ModalInfo& SetButtonCallback(Callback callback);
    ModalInfo& SetButton2Callback(Callback callback);
    ModalInfo& SetButton3Callback(Callback callback);
    ModalInfo& SetButton4Callback(Callback callback);
    ModalInfo& SetCloseCallback(Callback callback);
    // A named value for the modal to read (its text, a flag); a later value of the same name
    // replaces the earlier one.
    ModalInfo& SetField(std::string name, std::string value);
    // The value of a field, or nullptr.
    const std::string* Field(std::string_view name) const;
    // Runs `action` now when the modal object exists, else keeps it until InvokeActions().
    ModalInfo& Invoke(std::function<void()> action);
    // Runs (and forgets) the kept actions, in the order they were given.
    void InvokeActions();

    scene::Node* obj = nullptr;  // the modal's scene object, once made
    Callback initAction;
    Callback btn1Callback;
    Callback btn2Callback;
    Callback btn3Callback;
    Callback btn4Callback;
    Callback closeCallback;
    std::vector<std::function<void()>> invokeList;
    std::vector<std::pair<std::string, std::string>> fields;

private:
    std::string _name;
};

}  // namespace zorvex
