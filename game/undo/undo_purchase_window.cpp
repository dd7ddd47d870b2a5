/*
 * Shows the undo packs on sale, runs one purchase at a time and tells the caller whether anything
 * was bought. Show() hands the packs to the current window, which clones a template entry for each
 * one, and a press on an entry goes through startBuying() to Connection::Purchase. The store's
 * answer, a timeout and a close by the player all meet in finish(), which hides the window and
 * answers the stored callback. While a purchase is out, further presses and attempts to close are
 * ignored.
 */
#include "game/undo/undo_purchase_window.h"

#include <utility>

#include "app/sound/sound_manager.h"
#include "game/session/game.h"
#include "game/undo/undo_control.h"
#include "net/connection/connection.h"
#include "platform/log.h"

namespace zorvex::board {

using scene::Node;

UndoPurchaseWindow* UndoPurchaseWindow::instance = nullptr;

namespace {
// Every shop alive, oldest first: when the last made goes, the one before it is the shop again.
std::vector<UndoPurchaseWindow*>& windows() {
    static std::vector<UndoPurchaseWindow*> all;
    return all;
}
}  // namespace

// ---- one entry ------------------------------------------------------------------------------

const char* UndoButton::IconFor(int quantity) {
    // Bounds are inclusive: 5 coins still get the first picture, 6 to 15 the second, 16 and more
    // the third.
    if (quantity <= 5) return "image_undo_coins";
    if (quantity <= 15) return "image_undo_coins2";
    return "image_undo_coins3";
}

std::string UndoButton::NameFor(int quantity) { return std::to_string(quantity) + "\n<size=60%>Undo Coins</size>"; }

void UndoButton::awake() {}

void UndoButton::Init(UndoItem value, Callback callback) {
    item = std::move(value);
    callback_ = std::move(callback);
    if (Node* icon = node().findOptional("Icon"))
        if (auto* image = icon->getComponent<scene::Image>()) image->sprite = IconFor(item.quantity);
    if (Node* name = node().findOptional("Name"))
        if (auto* text = name->getComponent<scene::Text>()) text->setText(NameFor(item.quantity));
    if (Node* cost = node().findOptional("Cost/Text"))
        if (auto* text = cost->getComponent<scene::Text>()) text->setText(item.price);
    // Dropping the earlier subscription first keeps a second Init() from making one press call
    // buy() twice.
    events_.clear();
    if (auto* button = node().getComponent<scene::Button>()) events_ += button->onClick.subscribe([this] { buy(); });
    node().setActive(true);
}

void UndoButton::buy() {
    UndoPurchaseWindow* window = window_;
    if (!window || !window->startBuying()) return;  // a purchase is already out
    SoundManager::PlayClick();
    Log::log("BUY UNDOS " + item.productId);
    const int purchase = window->purchase_;
    // The answer may arrive after the shop is destroyed, so the lambda holds only a weak reference
    // to alive_ and tests it before touching window.
    Connection::Purchase(item, [window, alive = std::weak_ptr<bool>(window->alive_), purchase](bool bought) {
        if (alive.expired()) return;                                 // the shop went away
        // The number tells purchases apart: if purchase 1 timed out and purchase 2 is now out,
        // buying_ is true again, but a late answer to 1 fails the comparison with 2 and cannot end
        // it.
        if (!window->buying_ || window->purchase_ != purchase) return;  // given up on
        window->finish(bought);
    });
}

// ---- the window -----------------------------------------------------------------------------

void UndoPurchaseWindow::awake() {
    windows().push_back(this);
    instance = this;
    list_ = bindChild(kList);
    if (Node* e = bindChild(kEmpty)) empty_ = e->getComponent<scene::Text>();
    if (Node* b = bindChild(kBalance)) balance_ = b->getComponent<scene::Text>();
    template_ = list_ ? list_->child(0) : nullptr;
    // The first child serves only as the pattern for clones and stays hidden; Init() activates
    // each clone once it is filled in.
    if (template_) template_->setActive(false);
    rebuild();
    if (Node* b = bindChild(kBackdrop)) events_ += b->getComponent<scene::Button>()->onClick.subscribe([this] {
        if (buying_) return;
        SoundManager::PlayClick();
        finish(false);
    });
    if (Node* b = bindChild(kClose)) events_ += b->getComponent<scene::Button>()->onClick.subscribe([this] {
        if (buying_) return;
        SoundManager::PlayClick();
        finish(false);
    });
    if (Node* b = invite_ = bindChild(kInvite)) events_ += b->getComponent<scene::Button>()->onClick.subscribe([this] {
        if (buying_ || !UndoControl::instance) return;
        UndoControl::instance->ShowInvite();
    });
    events_ += Game::OnUndoUpdate.subscribe([this] { showBalance(); });
    node().setActive(false);
}

void UndoPurchaseWindow::onDestroy() {
    events_.clear();
    // Expires the weak references held by purchases still out, so their answers return without
    // using this window.
    alive_.reset();
    std::erase(windows(), this);
    if (instance == this) instance = windows().empty() ? nullptr : windows().back();
}

void UndoPurchaseWindow::update() {
    // A store that never answers: the shop gives up, and a late answer is ignored.
    if (buying_ && time() - buyingSince_ > UndoControl::PURCHASE_WAIT_SECONDS) {
        Log::warning("purchase: the store did not answer; the shop stops waiting");
        finish(false);
    }
}

void UndoPurchaseWindow::rebuild() {
    if (!list_) return;
    // Runs from the last child down to index 1, so removals cannot shift children still to be
    // visited and the template at index 0 survives. With four children it visits 3, 2 and 1.
    for (std::size_t i = list_->childCount(); i-- > 1;) {
        Node* c = list_->child(i);
        if (c && c != template_ && !c->pendingDestroy()) {
            c->setActive(false);
            c->destroy();
        }
    }
}

void UndoPurchaseWindow::showBalance() {
    if (!balance_) return;
    const int n = Game::userUndos();
    balance_->setText("You have " + std::to_string(n) + " Undo Coin" + (n == 1 ? "" : "s"));
}

void UndoPurchaseWindow::Show(std::vector<UndoItem> items, Callback callback) {
    if (!instance) {
        // With no shop to show, the caller is answered at once instead of being left waiting.
        if (callback) callback(false);
        return;
    }
    instance->show(std::move(items), std::move(callback));
}

void UndoPurchaseWindow::show(std::vector<UndoItem> items, Callback callback) {
    // A caller still waiting on an earlier showing hears that nothing was bought.
    if (callback_) std::exchange(callback_, nullptr)(false);
    callback_ = std::move(callback);
    rebuild();
    if (template_ && list_) {
        int index = 0;
        for (UndoItem& item : items) {
            Node& entry = scene::instantiate(*template_, list_);
            entry.setName(std::to_string(++index));
            UndoButton* button = entry.getComponent<UndoButton>();
            if (!button) button = &entry.addComponent<UndoButton>();
            button->window_ = this;
            button->Init(std::move(item), nullptr);
        }
    }
    // The loop moved the items' contents out, but the vector keeps its length, so empty() still
    // tells whether there were packs.
    if (empty_) empty_->node().setActive(items.empty());
    // Invitations are the game screen's: without its undo control there is nobody to invite for.
    if (invite_) {
        const bool offered = UndoControl::instance != nullptr;
        invite_->setActive(offered);
        // Without it, the panel ends under the packs instead of around an empty space.
        if (Node* panel = invite_->parent()) {
            // The full height is stored once, before any shrinking, so repeated showings don't
            // shrink the panel further. With a height of 600 and an invite button 82 high, the
            // panel becomes 500 without the button and 600 again with it.
            if (panelHeight_ <= 0) panelHeight_ = panel->size().y;
            const float room = invite_->size().y + 18;
            panel->setHeight(offered ? panelHeight_ : panelHeight_ - room);
        }
    }
    showBalance();
    node().setAsLastSibling();
    node().setActive(true);
}

void UndoPurchaseWindow::Hide() {
    if (instance) instance->node().setActive(false);
}

void UndoPurchaseWindow::Dismiss() {
    // A hidden shop has nothing to dismiss, so it neither clicks nor answers a callback.
    if (buying_ || !node().activeSelf()) return;
    SoundManager::PlayClick();
    finish(false);
}

bool UndoPurchaseWindow::startBuying() {
    if (buying_) return false;
    buying_ = true;
    buyingSince_ = time();
    // A new number for each purchase lets buy() recognise answers to earlier ones.
    ++purchase_;
    return true;
}

void UndoPurchaseWindow::finish(bool bought) {
    buying_ = false;
    node().setActive(false);
    // The callback is taken out before it is called, so it is answered only once. Because the
    // state is reset and the window hidden beforehand, a callback that opens the shop again keeps
    // its new showing.
    if (auto callback = std::exchange(callback_, nullptr)) callback(bought);
}

}  // namespace zorvex::board
