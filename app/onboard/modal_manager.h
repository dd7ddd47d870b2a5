#pragma once
// The modal manager of a scene: modals by name ("PhoneLogin" is made from the prefab
// "Prefabs/PhoneLogin"), one on screen at a time, further requests queued behind it, and a
// full-screen background enabled while the queue is not empty.
//
// The manager's node holds a child "Background" (an Image) and the modal objects it has made
// (or that the layout placed there), each named like its modal.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/onboard/modal_info.h"
#include "platform/scene/behaviour.h"

namespace zorvex {

class ModalManager : public scene::Behaviour {
public:
    static constexpr scene::BoundChild kBackground{"Background", "Image"};
    static constexpr std::array kBoundChildren{kBackground};
    static constexpr const char* kPrefabFolder = "Prefabs/";

    static void registerType();

    // The manager of the scene most recently started (nullptr when none).
    static inline ModalManager* instance = nullptr;
    // Called by Close() before anything else; the start screen may set it (does nothing by
    // default).
    static inline std::function<void()> onClose;

    // A new request for the modal `modal`: shown now when nothing is on screen, else queued as
    // the next one. Returns nullptr (and logs) when no prefab of that name exists.
    std::shared_ptr<ModalInfo> Open(const std::string& modal);
    void Show();
    void Hide();
    // Takes the modal on screen away and shows the next queued one (made from its prefab when
    // the manager holds none of that name; dropped when there is no such modal).
    void Close();
    void CloseAll();
    // Name of the modal on screen, or nothing.
    std::optional<std::string> CurrentModal() const;

    // The queue, element 0 on screen (for tests and the automation).
    const std::vector<std::shared_ptr<ModalInfo>>& queue() const { return queue_; }
    scene::Node* background() const { return background_; }

    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    void refreshBackground();
    scene::Node* childNamed(const std::string& name) const;
    // The object of the modal `name`: the manager's child of that name, else made from its
    // prefab (nullptr when there is none).
    scene::Node* objectFor(const std::string& name);
    void present(const std::shared_ptr<ModalInfo>& info, scene::Node& obj);

    std::vector<std::shared_ptr<ModalInfo>> queue_;
    std::map<std::string, scene::Node*> cache_;
    scene::Node* background_ = nullptr;
};

}  // namespace zorvex
