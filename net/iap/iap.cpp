/*
 * Carries a store purchase from the buy request through server validation and acknowledgement to
 * consumption. Store events drive it: they answer the waiting purchase callback, refresh the
 * inventory and feed the `consuming` queue, which an update pass works off one product at a time.
 * Startup is a chain: the product ids must be handed over before the store is initialised, the
 * store must report support before the inventory is queried, and the inventory must arrive before
 * leftover purchases are checked. The static entry points act on the one live `instance`.
 */
#include "net/iap/iap.h"

#include <algorithm>

#include "platform/log.h"

namespace zorvex {

// The first object becomes `instance`; a later one returns before it subscribes, adds its pass or
// starts a routine. Subscribing precedes the start routine, so the events that follow init find
// their handlers in place.
IAP::IAP(Engine& engine, std::shared_ptr<Billing> billing, std::string publicKey)
    : engine_(engine), billing_(std::move(billing)), publicKey_(std::move(publicKey)), routines_(engine) {
    if (instance != nullptr) {
        Log::warning("IAP: another instance exists; this one stays inert");
        return;
    }
    instance = this;
    subscribe();
    loop_ = engine_.addPass(Phase::Update, [this](double) { consumeStep(); });
    routines_.start(start());
}

IAP::~IAP() {
    routines_.stopAll();
    // An inert object leaves here, so its end does not clear the live one's `instance`.
    if (instance != this) return;
    instance = nullptr;
    // What this store reported goes with it.
    loadedProducts.clear();
    currentPurchases.clear();
}

double IAP::now() const { return engine_.clock().time(); }

// The list is filled by `loading`, so until the product ids are handed over this is false for
// every id.
bool IAP::isUndoProduct(const std::string& productId) const {
    return std::find(iapProducts.begin(), iapProducts.end(), productId) != iapProducts.end();
}

// An id already queued is not added again, so a purchase seen both in the inventory and in an
// acknowledgement is consumed once.
void IAP::queueConsume(const std::string& productId) {
    std::lock_guard lock(consumingLock);
    if (std::find(consuming.begin(), consuming.end(), productId) == consuming.end()) consuming.push_back(productId);
}

// Returns a copy made under the lock, so the caller can go through it while the queue changes.
std::vector<std::string> IAP::consumingSnapshot() const {
    std::lock_guard lock(consumingLock);
    return consuming;
}

// A token or package name the store left empty is absent, so the validation leaves it out.
ProductPurchased IAP::toProductPurchased(const BillingPurchase& purchase) {
    auto present = [](const std::string& text) -> std::optional<std::string> {
        if (text.empty()) return std::nullopt;
        return text;
    };
    return ProductPurchased{purchase.productId, purchase.orderId, present(purchase.purchaseToken),
                            present(purchase.packageName)};
}

void IAP::subscribe() {
    Billing& b = *billing_;
    tokens_ += b.billingSupportedEvent.subscribe([this] {
        Log::log("billingSupportedEvent");
        Initialized = true;
    });
    tokens_ += b.billingNotSupportedEvent.subscribe(
        [](const std::string& error) { Log::warning("billingNotSupportedEvent: " + error); });
    tokens_ += b.queryInventorySucceededEvent.subscribe(
        [this](const std::vector<BillingPurchase>& purchases, const std::vector<BillingProduct>& products) {
            Log::log("queryInventorySucceededEvent. total purchases: " + std::to_string(purchases.size()) +
                     ", total skus: " + std::to_string(products.size()));
            currentPurchases = purchases;
            loadedProducts = products;
            inventoryReported_ = true;
            // Raised after both lists are stored, so a listener that looks at them sees this
            // inventory and not the previous one.
            OnProductDataLoaded.raise(loadedProducts);
        });
    tokens_ += b.queryInventoryFailedEvent.subscribe(
        [](const std::string& error) { Log::warning("queryInventoryFailedEvent: " + error); });
    tokens_ += b.purchaseSucceededEvent.subscribe([this](const BillingPurchase& purchase) {
        Log::log("purchaseSucceededEvent: " + describe(purchase));
        // A success for another product, or one with no purchase waiting, leaves the callback
        // alone.
        if (!purchasingCallback || purchase.productId != purchasingId) return;
        // Emptied before the call, so the callback may start a new purchase without having its
        // newly stored callback wiped afterwards.
        PurchaseCallback callback = std::exchange(purchasingCallback, nullptr);
        callback(toProductPurchased(purchase));
    });
    tokens_ += b.purchaseFailedEvent.subscribe([this](const std::string& error, int code) {
        Log::warning("purchaseFailedEvent: " + error + ", response: " + std::to_string(code));
        // The failure event names no product, so it ends whichever purchase is waiting.
        if (!purchasingCallback) return;
        PurchaseCallback callback = std::exchange(purchasingCallback, nullptr);
        callback(std::nullopt);
    });
    tokens_ += b.acknowledgePurchaseSucceededEvent.subscribe([this](const BillingPurchase& purchase) {
        Log::log("acknowledgePurchaseSucceededEvent: " + describe(purchase));
        if (!isUndoProduct(purchase.productId)) return;
        // Holds the consumption pass back: acknowledged at 50.0, the product is not tried before
        // 53.0.
        nextCheck = now() + 3.0;
        billing_->queryInventory(allProducts);
        queueConsume(purchase.productId);
    });
    tokens_ += b.acknowledgePurchaseFailedEvent.subscribe(
        [](const std::string& error) { Log::warning("acknowledgePurchaseFailedEvent: " + error); });
    tokens_ += b.consumePurchaseSucceededEvent.subscribe([this](const BillingPurchase& purchase) {
        Log::log("consumePurchaseSucceededEvent: " + describe(purchase));
        {
            std::lock_guard lock(consumingLock);
            // Success is what takes an id off the queue; after a failure it stays and is tried
            // again in a later turn.
            std::erase(consuming, purchase.productId);
        }
        busy = false;
    });
    tokens_ += b.consumePurchaseFailedEvent.subscribe([this](const std::string& error) {
        Log::warning("consumePurchaseFailedEvent: " + error);
        busy = false;
    });
}

// Initialises the store once the product ids are known.
Routine IAP::start() {
    co_await until([this] { return handedOver_; });
    billing_->init(publicKey_);
}

Routine IAP::loading(std::vector<std::string> products) {
    Log::log("REQUEST PRODUCTS AFTER DOWNLOAD");
    iapProducts = products;
    allProducts = std::move(products);
    // Set after the product lists, because it releases `start`, whose init leads to the supported
    // event that ends the wait below.
    handedOver_ = true;
    while (!Initialized) co_await endOfFrame();
    // Reset before the query, so the validation waits for this query's result and does not go on
    // with an earlier inventory.
    inventoryReported_ = false;
    billing_->queryInventory(allProducts);
    co_await ValidateIAPPurchases();
}

// Packs left owned by an earlier run: pending ones, and any the store holds unacknowledged
// (bought, but the run ended before the server validated it), are validated and acknowledged
// (the acknowledgement queues them); acknowledged ones were credited already and go straight
// to the consumption queue. The server credits a transaction once, so a repeat is harmless.
Routine IAP::ValidateIAPPurchases() {
    while (!inventoryReported_ || !handedOver_) co_await nextFrame();
    Log::log("ValidateIAPPurchases - total purchases: " + std::to_string(currentPurchases.size()));
    Log::log("Checking");
    bool refresh = false;
    // A copy, because the loop suspends while the server validates, and an acknowledgement starts
    // a new inventory query that replaces `currentPurchases` meanwhile.
    const std::vector<BillingPurchase> purchases = currentPurchases;
    for (const BillingPurchase& purchase : purchases) {
        Log::log("IAPchecking " + purchase.productId);
        if (!isUndoProduct(purchase.productId)) continue;
        if (purchase.purchaseState == PurchaseState::Pending || !purchase.acknowledged) {
            Log::log("Validating " + purchase.productId);
            const ProductPurchased product = toProductPurchased(purchase);
            auto [wait, completer] = makeOutsideWait<ConnectionResponse>();
            // std::function needs a copyable callable, so the lambda holds the completer through a
            // shared pointer.
            auto shared = std::make_shared<Completer<ConnectionResponse>>(std::move(completer));
            Connection::ValidatePurchase(product, [shared](ConnectionResponse r) { shared->complete(std::move(r)); });
            std::optional<ConnectionResponse> answer;
            try {
                answer = co_await wait;
            } catch (const WaitAbandoned&) {
                answer.reset();  // the request was stopped
            }
            // Without data the purchase is left unacknowledged, so a later validation that finds
            // it in the inventory tries it again.
            if (answer && answer->hasData()) {
                FinishTransaction(product, true);
                refresh = true;
            }
        } else {
            Log::log("Consuming " + purchase.productId);
            queueConsume(purchase.productId);
        }
    }
    // Once after the loop, however many purchases were validated, so the user's data is fetched a
    // single time.
    if (refresh) Connection::GetUserInfo(&Connection::fetchResponse);
}

// One consumption runs at a time: `busy` stays set until the store reports success or failure, and
// `nextCheck` keeps attempts at least 2 s apart.
void IAP::consumeStep() {
    if (now() < nextCheck || busy) return;
    std::string id;
    {
        std::lock_guard lock(consumingLock);
        if (consuming.empty()) return;
        // Rotate, so a product that keeps failing does not hold up the others.
        std::rotate(consuming.begin(), consuming.begin() + 1, consuming.end());
        id = consuming.back();
    }
    // Set before the store is called, so a result reported during the call clears it for good. The
    // queue's lock is released by then, since the success handler takes it too.
    busy = true;
    nextCheck = now() + 2.0;
    Log::log("TRYING TO CONSUME PRODUCT " + id);
    billing_->consumeProduct(id);
}

void IAP::InitialRequestProductData(std::vector<std::string> products) {
    IAP* self = instance;
    if (!self) return;
    // A repeated request replaces the loading still under way, so two of them do not validate the
    // same purchases side by side.
    if (self->loadingId_ != 0) self->routines_.stop(self->loadingId_);
    self->loadingId_ = self->routines_.start(self->loading(std::move(products)));
}

void IAP::PurchaseProduct(std::string productId, PurchaseCallback callback) {
    IAP* self = instance;
    if (!self) {
        if (callback) callback(std::nullopt);
        return;
    }
    self->purchasingId = productId;
    // Id and callback are stored before the store is asked, so a result raised during the call
    // already finds them.
    self->purchasingCallback = std::move(callback);
    self->billing_->purchaseProduct(productId);
}

// Only acknowledges; the consumption follows from the acknowledgement event, which queues the
// product. With `success` false nothing is sent to the store.
void IAP::FinishTransaction(const ProductPurchased& product, bool success) {
    if (!success || !instance) return;
    instance->billing_->acknowledgePurchase(product.ProductId);
}

}  // namespace zorvex
