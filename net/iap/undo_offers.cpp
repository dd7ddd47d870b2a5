/*
 * Turns the feed's pack table into product ids to ask the store about, then joins the store's
 * answer with that table to make the offers.
 */
#include "net/iap/undo_offers.h"

#include <charconv>

namespace zorvex {

namespace {

int packSize(const std::string& key) {
    int value = 0;
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), value);
    // The whole key must be a number: "10" gives 10, but "10x", an empty key or an overflowing one
    // gives 0, which UndoOffers skips.
    if (ec != std::errc() || end != key.data() + key.size()) return 0;
    return value;
}

}  // namespace

// Pack sizes are not checked here, so an id may be listed whose pack UndoOffers drops.
std::vector<std::string> UndoProductIds(const PayloadProducts& products) {
    std::vector<std::string> ids;
    for (const auto& [key, list] : products.undos)
        if (!list.empty() && !list.front().empty()) ids.push_back(list.front());
    return ids;
}

std::vector<std::string> UndoProductIds(const GamePayload& feed) {
    if (!feed.config || !feed.config->products) return {};
    return UndoProductIds(*feed.config->products);
}

std::vector<UndoItem> UndoOffers(const PayloadProducts& products, const std::vector<BillingProduct>& loaded) {
    std::vector<UndoItem> items;
    for (const auto& [key, list] : products.undos) {
        if (list.empty()) continue;
        const int quantity = packSize(key);
        if (quantity <= 0) continue;
        for (const BillingProduct& p : loaded) {
            if (p.productId != list.front()) continue;
            items.push_back(UndoItem{p.productId, quantity, p.price});
            // A product the store lists twice still makes one offer.
            break;
        }
    }
    return items;
}

std::vector<UndoItem> UndoOffers(const GamePayload& feed, const std::vector<BillingProduct>& loaded) {
    if (!feed.config || !feed.config->products) return {};
    return UndoOffers(*feed.config->products, loaded);
}

}  // namespace zorvex
