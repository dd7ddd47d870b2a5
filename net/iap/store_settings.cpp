/*
 * Reads the store's two keys from the settings asset by member name, and turns the sandbox key
 * into a function that signs purchases as receipts.
 */
#include "net/iap/store_settings.h"

#include <stdexcept>

#include "app/settings/settings_asset.h"
#include "net/records/sandbox_receipt.h"

namespace zorvex {

ZORVEX_FIELDS(StoreSettings) {
    v("storePublicKey", r.storePublicKey);
    v("sandboxStoreKey", r.sandboxStoreKey);
}

StoreSettings StoreSettings::Load() { return ReadSettingsAsset<StoreSettings>("store settings"); }

ReceiptSigner SandboxReceiptSigner(std::string key) {
    if (key.empty()) throw std::invalid_argument("the sandbox store needs its signing key");
    // The signer keeps its own copy of the key, so it may outlive this call.
    return [key = std::move(key)](const BillingPurchase& p) {
        return store::signSandboxReceipt({p.productId, p.orderId, p.packageName, p.purchaseTime}, key);
    };
}

}  // namespace zorvex
