/*
 * Builds the log text for a purchase without its token; the state is written as its number, so a
 * pending purchase shows 2.
 */
#include "platform/billing.h"

namespace zorvex {

std::string describe(const BillingPurchase& purchase) {
    return "{productId: " + purchase.productId + ", orderId: " + purchase.orderId +
           ", packageName: " + purchase.packageName + ", purchaseState: " +
           std::to_string(static_cast<int>(purchase.purchaseState)) +
           ", acknowledged: " + (purchase.acknowledged ? "true" : "false") + "}";
}

}  // namespace zorvex
