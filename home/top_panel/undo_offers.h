#pragma once
// The undo packs on offer: the feed's product map (undo count -> store product ids, the first
// id offered) crossed with the store's loaded products, in the feed's order, priced by the
// store. A pack the store does not sell, or a count that is no number, is left out; without a
// loaded product list there is nothing to offer.
#include <vector>

#include "net/iap/undo_item.h"
#include "net/records/game_payload.h"
#include "platform/billing.h"

namespace zorvex::home {

std::vector<UndoItem> UndoOffers(const PayloadProducts* products, const std::vector<BillingProduct>& loaded);

}  // namespace zorvex::home
