#pragma once
// The undo shop the top panel opens ("Prefabs/UndoShopWindow"): one row per pack on offer
// (count and the store's price); a tap buys it on the store, the server validates and credits
// it, and the undo count follows. While a purchase is out every row is locked, so a double tap
// buys once. No offers: the window says the shop is not available and only closes.
//
// Parts: "Frame/List/Viewport/Content" (its first child is the row template, with "Count" and
// "Price/Text"), "Frame/Message", "Frame/Close".
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "net/iap/undo_item.h"
#include "platform/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::home {

class UndoShopWindow : public scene::Behaviour {
public:
    static constexpr const char* kPrefab = "Prefabs/UndoShopWindow";
    static constexpr scene::BoundChild kContent{"Frame/List/Viewport/Content"};
    static constexpr scene::BoundChild kMessage{"Frame/Message", "Text"};
    static constexpr scene::BoundChild kClose{"Frame/Close", "Button"};
    static constexpr std::array kBoundChildren{kContent, kMessage, kClose};
    static constexpr const char* kNoOffers = "The shop is not available right now.\nPlease try again later.";
    static constexpr const char* kBought = "Undos added!";
    static constexpr const char* kNotBought = "The purchase did not go through.";
    static void registerType();

    // The offers, and what closing does (the top panel removes the window).
    void Show(std::vector<UndoItem> offers, std::function<void()> closeAction);
    bool Buying() const { return buying_; }
    const std::vector<UndoItem>& Offers() const { return offers_; }

    void awake() override;
    void update() override;
    void onDestroy() override { *alive_ = false; }

private:
    void buy(std::size_t index);
    void lock(bool locked);

    scene::Node* content_ = nullptr;
    scene::Node* template_ = nullptr;
    scene::Text* message_ = nullptr;
    std::vector<UndoItem> offers_;
    std::vector<scene::Button*> rows_;
    std::function<void()> close_;
    bool buying_ = false;
    EventTokens events_;
    // Lets a purchase answered after the window went away see that it is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zorvex::home
