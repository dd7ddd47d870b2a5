#pragma once
// The store's billing plug-in, as the game sees it: initialise with the app's public key, ask
// for the inventory of some products, buy, acknowledge and consume. Every request is answered
// by exactly one of its two events, on the main thread and never inside the call itself (at
// the earliest in the next frame), so a caller may subscribe after asking.
//
// Purchase tokens are secrets of the player's purchase: never log one.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/event.h"

namespace zorvex {

// A product as the store lists it.
struct BillingProduct {
    std::string productId;
    std::string title;
    std::string price;              // as the store formats it: "$0.99"
    std::string priceCurrencyCode;  // "USD"
    std::int64_t priceAmountMicros = 0;
};

// The store's purchase states.
enum class PurchaseState : int { Unspecified = 0, Purchased = 1, Pending = 2 };

// A purchase the player owns.
struct BillingPurchase {
    std::string productId;
    std::string orderId;
    std::string packageName;
    std::string purchaseToken;  // proof of purchase for the game server; never logged
    std::int64_t purchaseTime = 0;  // ms since the epoch
    PurchaseState purchaseState = PurchaseState::Unspecified;
    bool acknowledged = false;
};
// For log lines: the product, order and state, never the token.
std::string describe(const BillingPurchase& purchase);

// Turns a purchase (every field but the token filled) into the receipt a test-mode store hands
// out as its purchase token: the proof the game server checks before it credits anything.
using ReceiptSigner = std::function<std::string(const BillingPurchase& purchase)>;

// The store's response codes of a failed purchase.
namespace billing_response {
inline constexpr int OK = 0;
inline constexpr int USER_CANCELED = 1;
inline constexpr int SERVICE_UNAVAILABLE = 2;
inline constexpr int BILLING_UNAVAILABLE = 3;
inline constexpr int ITEM_UNAVAILABLE = 4;
inline constexpr int DEVELOPER_ERROR = 5;
inline constexpr int ERROR = 6;
inline constexpr int ITEM_ALREADY_OWNED = 7;
inline constexpr int ITEM_NOT_OWNED = 8;
}  // namespace billing_response

class Billing {
public:
    virtual ~Billing() = default;

    // Connects to the store. Answer: billingSupported or billingNotSupported.
    virtual void init(const std::string& publicKey) = 0;
    // Answer: queryInventorySucceeded (every owned purchase, the details of the requested
    // products the store knows) or queryInventoryFailed.
    virtual void queryInventory(const std::vector<std::string>& productIds) = 0;
    // Answer: purchaseSucceeded or purchaseFailed.
    virtual void purchaseProduct(const std::string& productId) = 0;
    // Acknowledges the owned purchase of the product. Answer: acknowledgePurchaseSucceeded or
    // acknowledgePurchaseFailed.
    virtual void acknowledgePurchase(const std::string& productId) = 0;
    // Consumes the owned purchase of the product, so it can be bought again. Answer:
    // consumePurchaseSucceeded or consumePurchaseFailed.
    virtual void consumeProduct(const std::string& productId) = 0;

    Event<> billingSupportedEvent;
    Event<const std::string&> billingNotSupportedEvent;
    Event<const std::vector<BillingPurchase>&, const std::vector<BillingProduct>&> queryInventorySucceededEvent;
    Event<const std::string&> queryInventoryFailedEvent;
    Event<const BillingPurchase&> purchaseSucceededEvent;
    Event<const std::string&, int> purchaseFailedEvent;  // error text, response code
    Event<const BillingPurchase&> acknowledgePurchaseSucceededEvent;
    Event<const std::string&> acknowledgePurchaseFailedEvent;
    Event<const BillingPurchase&> consumePurchaseSucceededEvent;
    Event<const std::string&> consumePurchaseFailedEvent;
};

}  // namespace zorvex
