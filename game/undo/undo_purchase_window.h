#pragma once
// The undo shop ("Prefabs/UndoShop"): the window the game screen holds ("Gameplay/UndoShop") and
// the one the menu's top panel makes in its overlay; it lists the packs the store sells. Its list's first child is the template of an entry; each entry is an
// UndoButton. Tapping an entry buys the pack (the store, then the server's validation, which
// credits it); whatever the outcome the shop hides and tells its caller. A tap on the backdrop
// or the close button hides it and tells the caller nothing was bought. While a purchase is out
// further taps are ignored, and a store that never answers is given up after a while.
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "net/iap/undo_item.h"
#include "platform/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::board {

class UndoPurchaseWindow;

class UndoButton : public scene::Behaviour {
public:
    using Callback = std::function<void(bool bought)>;
    UndoItem item;

    // Fills the entry from `item` and shows it; a tap buys it, then `callback(bought)`.
    void Init(UndoItem item, Callback callback);
    // The icon for a pack size.
    static const char* IconFor(int quantity);
    static std::string NameFor(int quantity);

    void awake() override;

private:
    friend class UndoPurchaseWindow;
    void buy();
    UndoPurchaseWindow* window_ = nullptr;  // the shop it was listed in
    Callback callback_;
    EventTokens events_;
};

class UndoPurchaseWindow : public scene::Behaviour {
public:
    using Callback = std::function<void(bool bought)>;

    static constexpr scene::BoundChild kBackdrop{"Backdrop", "Button"};
    static constexpr scene::BoundChild kList{"Panel/List"};
    static constexpr scene::BoundChild kClose{"Panel/Close", "Button"};
    static constexpr scene::BoundChild kEmpty{"Panel/Empty", "Text"};
    static constexpr scene::BoundChild kBalance{"Panel/Balance", "Text"};
    static constexpr scene::BoundChild kInvite{"Panel/Invite", "Button", true};
    static constexpr std::array kBoundChildren{kBackdrop, kList, kClose, kEmpty, kBalance, kInvite};

    static constexpr const char* kPrefab = "Prefabs/UndoShop";

    // The shop made last of those alive (the game screen's, or the menu's while it is open).
    static UndoPurchaseWindow* instance;

    static void Show(std::vector<UndoItem> items, Callback callback);
    static void Hide();
    static bool Visible() { return instance && instance->node().activeSelf(); }
    // A purchase is out.
    static bool Buying() { return instance && instance->buying_; }

    // This window, for a holder that made its own (the menu's top panel).
    void Open(std::vector<UndoItem> items, Callback callback) { show(std::move(items), std::move(callback)); }
    // Closed from outside (the back key), as the close button does; not while a purchase is out.
    void Dismiss();
    bool buying() const { return buying_; }

    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    friend class UndoButton;
    void show(std::vector<UndoItem> items, Callback callback);
    void rebuild();
    void showBalance();
    // An entry was tapped: false when another purchase is still out.
    bool startBuying();
    void finish(bool bought);

    scene::Node* list_ = nullptr;
    scene::Node* template_ = nullptr;
    scene::Text* empty_ = nullptr;
    scene::Text* balance_ = nullptr;
    scene::Node* invite_ = nullptr;
    // The panel's height as laid out (with the invitation); shorter by the invitation's room
    // when the invitation is not offered.
    float panelHeight_ = 0;
    Callback callback_;
    bool buying_ = false;
    double buyingSince_ = 0;
    int purchase_ = 0;  // which purchase is out: a late answer to an abandoned one is ignored
    EventTokens events_;
    // Lets a store answer that comes after the window went away see that it is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zorvex::board
