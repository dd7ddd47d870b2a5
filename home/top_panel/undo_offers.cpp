/*
 * Joins the feed's map and the store's list by product id with a linear search, and only a pack's
 * first id is looked up.
 */
#include "home/top_panel/undo_offers.h"

#include <charconv>

namespace zorvex::home {

std::vector<UndoItem> UndoOffers(const PayloadProducts* products, const std::vector<BillingProduct>& loaded) {
    std::vector<UndoItem> offers;
    if (!products || loaded.empty()) return offers;
    for (const auto& [count, ids] : products->undos) {
        if (ids.empty()) continue;
        int quantity = 0;
        const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), quantity);
        // The whole key has to parse: "10" gives 10, "10x" stops before the end, and "0" or "-5"
        // fails the sign test.
        if (ec != std::errc() || end != count.data() + count.size() || quantity <= 0) continue;
        for (const BillingProduct& product : loaded) {
            if (product.productId != ids.front()) continue;
            offers.push_back(UndoItem{product.productId, quantity, product.price});
            break;
        }
    }
    return offers;
}

}  // namespace zorvex::home
