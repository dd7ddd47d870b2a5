#pragma once
// The undo shop's offers: the packs the game-wide feed names (`products.undos`: a pack size as
// text -> store product ids, the first one offered) joined with the store's product details.
#include <string>
#include <vector>

#include "net/iap/undo_item.h"
#include "net/records/game_payload.h"
#include "platform/billing.h"

namespace zorvex {

// The product ids the store is asked about: the first id of every pack, in the feed's order.
std::vector<std::string> UndoProductIds(const PayloadProducts& products);
// Also for a feed without products (none).
std::vector<std::string> UndoProductIds(const GamePayload& feed);

// One offer per pack whose first product id the store reported, in the feed's order, with the
// store's price text. A pack whose size does not read as a positive number is left out.
std::vector<UndoItem> UndoOffers(const PayloadProducts& products, const std::vector<BillingProduct>& loaded);
// Also for a feed without products (none to offer).
std::vector<UndoItem> UndoOffers(const GamePayload& feed, const std::vector<BillingProduct>& loaded);

}  // namespace zorvex
