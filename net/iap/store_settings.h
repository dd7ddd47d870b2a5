#pragma once
// The store's deployment values kept in the settings asset (assets/AppSettings.json) beside the
// build's settings: the app's public key for the store (Base64 RSA key, handed to the billing
// plug-in when it starts) and the dev key the sandbox store signs receipts with.
#include <string>

#include "platform/billing.h"

namespace zorvex {

struct StoreSettings {
    std::string storePublicKey;   // "storePublicKey"
    std::string sandboxStoreKey;  // "sandboxStoreKey"; a secret: never logged

    // Reads the asset in AppSettings::AssetsFolder(); a missing file or member leaves it empty.
    static StoreSettings Load();
};

// Signs purchases into the game server's sandbox receipts under `key`, for the sandbox store.
// Throws std::invalid_argument for an empty key.
ReceiptSigner SandboxReceiptSigner(std::string key);

}  // namespace zorvex
