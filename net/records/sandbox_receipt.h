#pragma once
// Receipts of the sandbox store. The sandbox store (the client's test-mode billing) signs each
// purchase with HMAC-SHA256 under a shared development key (the launcher hands it a signer made
// of signSandboxReceipt); the server verifies the signature before it credits a pack. Both sides
// link the model, so the format lives in one place.
//
// A receipt is "<payload>.<mac>", both parts unpadded URL-safe Base64; the payload is the four
// fields below, one per line, after a version line. Fields may not contain a line break.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorvex::store {

struct SandboxPurchase {
    std::string productId;
    std::string transactionId;    // the store's order id, unique per purchase
    std::string packageName;
    std::int64_t purchaseTimeMs = 0;

    bool operator==(const SandboxPurchase&) const = default;
};

// Signs `purchase` under `key`. Throws std::invalid_argument for an empty key or a field with a
// line break.
std::string signSandboxReceipt(const SandboxPurchase& purchase, std::string_view key);

// The purchase a receipt carries when its signature under `key` is good; nullopt for anything
// else (malformed, forged, signed under another key, an empty key).
std::optional<SandboxPurchase> verifySandboxReceipt(std::string_view receipt, std::string_view key);

}  // namespace zorvex::store
