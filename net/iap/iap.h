#pragma once
// In-app purchases: the one long-lived wrapper around the store's billing plug-in. It loads the
// store's details of the undo products, starts purchases, and keeps every bought pack moving
// until the store has consumed it, so the same pack can be bought again. Packs bought in an
// earlier run and left unconsumed are found again when the inventory first arrives.
//
// Everything runs on the main thread; `consuming` is still only touched under its lock.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/connection/connection.h"
#include "platform/billing.h"
#include "platform/engine.h"
#include "platform/event.h"
#include "platform/routine.h"

namespace zorvex {

class IAP {
public:
    using PurchaseCallback = std::function<void(std::optional<ProductPurchased>)>;

    // The first IAP alive becomes `instance`; another one made while it lives stays inert.
    IAP(Engine& engine, std::shared_ptr<Billing> billing, std::string publicKey);
    ~IAP();
    IAP(const IAP&) = delete;
    IAP& operator=(const IAP&) = delete;

    static inline IAP* instance = nullptr;
    static inline std::vector<BillingProduct> loadedProducts;    // as the store last reported
    static inline std::vector<BillingPurchase> currentPurchases; // owned, not yet consumed
    static inline Event<const std::vector<BillingProduct>&> OnProductDataLoaded;

    // Hands over the undo product ids and starts loading; nothing without an instance.
    static void InitialRequestProductData(std::vector<std::string> products);
    // Starts buying; the callback gets the purchase, or none when it failed or there is no store.
    static void PurchaseProduct(std::string productId, PurchaseCallback callback);
    // With `success`, acknowledges the purchase to the store (by product id); else nothing.
    static void FinishTransaction(const ProductPurchased& product, bool success);
    static const std::vector<BillingProduct>& LoadedProducts() { return loadedProducts; }
    static bool CanMakePayments() { return true; }

    bool Initialized = false;  // the store connection is ready
    std::vector<std::string> iapProducts;
    std::vector<std::string> allProducts;
    bool busy = false;       // a consume request is out
    double nextCheck = 0.0;  // earliest game time of the next consume attempt
    std::string purchasingId;
    PurchaseCallback purchasingCallback;

    // The consumption queue in rotation order (a copy, taken under the lock).
    std::vector<std::string> consumingSnapshot() const;
    bool isInstance() const { return instance == this; }

private:
    Routine start();
    Routine loading(std::vector<std::string> products);
    Routine ValidateIAPPurchases();
    void consumeStep();
    void subscribe();
    bool isUndoProduct(const std::string& productId) const;
    void queueConsume(const std::string& productId);
    static ProductPurchased toProductPurchased(const BillingPurchase& purchase);
    double now() const;

    Engine& engine_;
    std::shared_ptr<Billing> billing_;
    std::string publicKey_;
    bool handedOver_ = false;
    bool inventoryReported_ = false;
    std::vector<std::string> consuming;
    mutable std::mutex consumingLock;
    EventTokens tokens_;
    PassToken loop_;
    RoutineOwner routines_;
    RoutineId loadingId_ = 0;
};

}  // namespace zorvex
