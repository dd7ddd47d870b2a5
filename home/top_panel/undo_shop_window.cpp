/*
 * Fills a list from a hidden row template and runs one purchase at a time. awake binds the parts,
 * then Show clones a row per offer, whose click passes its index to buy. buying_ and the row lock
 * hold from the tap until the connection answers, through a callback that may outlive the window.
 */
#include "home/top_panel/undo_shop_window.h"

#include "app/dialogs/popup_window.h"
#include "app/sound/sound_manager.h"
#include "net/connection/connection.h"
#include "platform/log.h"
#include "platform/scene/layout_file.h"
#include "platform/scene/scene_manager.h"

namespace zorvex::home {

void UndoShopWindow::registerType() { scene::ComponentRegistry::addController<UndoShopWindow>("UndoShopWindow"); }

void UndoShopWindow::awake() {
    content_ = bindChild(kContent);
    template_ = content_->child(0);
    if (template_) template_->setActive(false);
    message_ = bindChild(kMessage)->getComponent<scene::Text>();
    events_ += bindChild(kClose)->getComponent<scene::Button>()->onClick.subscribe([this] {
        SoundManager::PlayClick();
        if (close_) close_();
    });
}

void UndoShopWindow::update() {
    scene::SceneManager* scenes = scene::SceneManager::current();
    // Back is ignored while a PopupWindow is visible, so a press meant for the popup does not
    // close the shop as well.
    if (scenes && scenes->keyDownThisFrame(scene::Key::Back) && !PopupWindow::IsVisible() && close_) close_();
}

void UndoShopWindow::Show(std::vector<UndoItem> offers, std::function<void()> closeAction) {
    if (!message_) throw scene::SceneError("undo shop: shown before it woke (made under a hidden parent?)");
    offers_ = std::move(offers);
    close_ = std::move(closeAction);
    rows_.clear();
    message_->setText(offers_.empty() ? kNoOffers : "");
    if (!template_) return;
    for (std::size_t i = 0; i < offers_.size(); ++i) {
        scene::Node* row = &scene::instantiate(*template_, content_);
        row->setName("Offer" + std::to_string(i));
        if (auto* count = row->findOptional("Count")) {
            if (auto* t = count->getComponent<scene::Text>()) t->setText(std::to_string(offers_[i].quantity) + " Undos");
        }
        if (auto* price = row->findOptional("Price/Text")) {
            if (auto* t = price->getComponent<scene::Text>()) t->setText(offers_[i].price);
        }
        scene::Button* button = row->getComponent<scene::Button>();
        if (button) {
            // The click carries the index, not the offer: buy looks it up in offers_ and checks
            // the range first.
            events_ += button->onClick.subscribe([this, i] { buy(i); });
            rows_.push_back(button);
        }
        row->setActive(true);
    }
}

void UndoShopWindow::lock(bool locked) {
    for (scene::Button* b : rows_) b->interactable = !locked;
}

void UndoShopWindow::buy(std::size_t index) {
    if (buying_ || index >= offers_.size()) return;
    SoundManager::PlayClick();
    buying_ = true;
    lock(true);
    message_->setText("");
    Log::log("undo shop: buying " + offers_[index].productId);
    // The weak pointer covers both stages of the window's end: after onDestroy the flag reads
    // false, and once the object is freed lock() gives null. The callback may touch this only past
    // that test.
    std::weak_ptr<bool> alive = alive_;
    Connection::Purchase(offers_[index], [this, alive](bool ok) {
        if (auto a = alive.lock(); !a || !*a) return;  // the window went away meanwhile
        buying_ = false;
        lock(false);
        message_->setText(ok ? kBought : kNotBought);
    });
}

}  // namespace zorvex::home
