/*
 * Runs modals through a queue whose front is the one on screen. Open() presents a request at once
 * when the queue is empty and otherwise places it right behind the front; Close() removes the
 * front and presents the next request that can be made. Closing only deactivates a modal's object,
 * so a later request of the same name uses it again. The background follows whether the queue is
 * empty.
 */
#include "app/onboard/modal_manager.h"

#include <algorithm>

#include "app/onboard/base_modal.h"
#include "platform/log.h"
#include "platform/scene/layout_file.h"

namespace zorvex {

void ModalManager::registerType() { scene::ComponentRegistry::addController<ModalManager>("ModalManager"); }

void ModalManager::awake() {
    instance = this;
    background_ = bindChild(kBackground);
    // Every modal placed in the layout initialises once, then everything is hidden.
    for (const auto& child : node().children()) child->setActive(true);
    background_->setActive(false);
}

void ModalManager::start() {
    // Everything hidden, unless a modal was opened in the frame the manager was made (its
    // request stays on screen).
    if (queue_.empty()) {
        CloseAll();
        return;
    }
    // A request opened between awake() and start() already has its object, so only the other
    // children are hidden.
    for (const auto& child : node().children())
        if (child.get() != queue_.front()->obj) child->setActive(false);
    refreshBackground();
}

void ModalManager::onDestroy() {
    if (instance == this) instance = nullptr;
    queue_.clear();
    cache_.clear();
}

scene::Node* ModalManager::childNamed(const std::string& name) const {
    for (const auto& child : node().children())
        if (child.get() != background_ && child->name() == name && !child->pendingDestroy()) return child.get();
    return nullptr;
}

scene::Node* ModalManager::objectFor(const std::string& name) {
    // The cached pointer counts only while a live child of that name is still the same object; a
    // destroyed modal is looked up or made anew.
    if (auto it = cache_.find(name); it != cache_.end() && childNamed(name) == it->second) return it->second;
    scene::Node* obj = childNamed(name);
    if (!obj) {
        if (!scene::Resources::safeName(name) || name.find('/') != std::string::npos) {
            Log::error("modals: refused the modal name \"" + name + "\"");
            return nullptr;
        }
        obj = scene::Resources::instantiate(kPrefabFolder + name, &node());
        if (!obj) {
            Log::error("modals: no modal \"" + name + "\"");
            return nullptr;
        }
        obj->setName(name);
        scene::RectTransform& t = obj->transform();
        // Anchors in opposite corners with no extra size stretch the modal over the manager's
        // whole area.
        t.anchorMin = {0, 0};
        t.anchorMax = {1, 1};
        t.sizeDelta = {0, 0};
        t.anchoredPosition = {0, 0};
        t.localScale = {1, 1};
    }
    cache_[name] = obj;
    return obj;
}

void ModalManager::present(const std::shared_ptr<ModalInfo>& info, scene::Node& obj) {
    info->obj = &obj;
    // The request is handed over before activation, so code run by the activation already finds
    // it.
    if (auto* modalComponent = obj.getComponent<BaseModal>()) modalComponent->info = info;
    obj.setActive(true);
}

// With A on screen, opening B and then C gives the queue A, C, B: the latest request is shown
// first.
std::shared_ptr<ModalInfo> ModalManager::Open(const std::string& modal) {
    auto info = std::make_shared<ModalInfo>(modal);
    if (!queue_.empty()) {
        // Something is on screen: this one comes next.
        queue_.insert(queue_.begin() + 1, info);
        return info;
    }
    scene::Node* obj = objectFor(modal);
    // A failed name never enters the queue, so the next Open() can still show its modal at once.
    if (!obj) return nullptr;
    queue_.insert(queue_.begin(), info);
    present(info, *obj);
    refreshBackground();
    return info;
}

void ModalManager::Show() {
    if (!queue_.empty() && queue_.front()->obj) queue_.front()->obj->setActive(true);
    refreshBackground();
}

void ModalManager::Hide() {
    if (!queue_.empty() && queue_.front()->obj) queue_.front()->obj->setActive(false);
    background_->setActive(false);
}

void ModalManager::Close() {
    if (onClose) onClose();
    if (!queue_.empty()) {
        if (scene::Node* obj = queue_.front()->obj) obj->setActive(false);
        queue_.erase(queue_.begin());
    }
    // The next request takes its modal's object. One whose modal cannot be made is dropped,
    // so the background never stays up without a modal on it.
    while (!queue_.empty()) {
        // This copy keeps the request alive if one of its actions closes the modal and so erases
        // it from the queue.
        const std::shared_ptr<ModalInfo> next = queue_.front();
        scene::Node* obj = objectFor(next->name());
        if (!obj) {
            Log::warning("modals: no modal \"" + next->name() + "\" to show next; dropped");
            queue_.erase(queue_.begin());
            continue;
        }
        present(next, *obj);
        next->InvokeActions();
        break;
    }
    refreshBackground();
}

void ModalManager::CloseAll() {
    queue_.clear();
    // The background is a child too, so this hides it along with the modals.
    for (const auto& child : node().children()) child->setActive(false);
}

std::optional<std::string> ModalManager::CurrentModal() const {
    if (queue_.empty()) return std::nullopt;
    return queue_.front()->name();
}

void ModalManager::refreshBackground() { background_->setActive(!queue_.empty()); }

}  // namespace zorvex
