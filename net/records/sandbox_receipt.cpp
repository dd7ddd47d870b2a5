/*
 * Signs sandbox purchases and reads them back from the signed text. Signing joins a version line
 * and the fields with newlines, computes a MAC over that text and encodes both parts. Verifying
 * decodes the parts and recomputes the MAC over the decoded payload, and splits it into fields
 * only after the MACs match. The field order in the two functions must stay the same.
 */
#include "net/records/sandbox_receipt.h"

#include "net/records/hmac.h"

#include <sodium.h>

#include <array>
#include <charconv>
#include <stdexcept>
#include <vector>

namespace zorvex::store {
namespace {

// Part of the signed payload and compared on reading, so changing it makes receipts signed earlier
// unreadable.
constexpr std::string_view kVersionLine = "zorvex-sandbox-receipt-1";
// sodium_init may be called repeatedly: it returns 1 when already initialised, and only a negative
// result is a failure.
void initSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

using Mac = HmacSha256;

Mac macOf(std::string_view payload, std::string_view key) { return hmacSha256(payload, key); }

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

std::string signSandboxReceipt(const SandboxPurchase& purchase, std::string_view key) {
    if (key.empty()) throw std::invalid_argument("the sandbox store key is empty");
    // The payload is split at newlines on reading, so a newline inside a field would shift the
    // fields after it.
    if (hasLineBreak(purchase.productId) || hasLineBreak(purchase.transactionId) ||
        hasLineBreak(purchase.packageName)) {
        throw std::invalid_argument("a sandbox purchase field holds a line break");
    }
    initSodium();
    std::string payload(kVersionLine);
    payload += '\n' + purchase.productId + '\n' + purchase.transactionId + '\n' + purchase.packageName + '\n' +
               std::to_string(purchase.purchaseTimeMs);
    const Mac mac = macOf(payload, key);
    return toBase64Url(payload) + '.' + toBase64Url(std::string_view(reinterpret_cast<const char*>(mac.data()), mac.size()));
}

std::optional<SandboxPurchase> verifySandboxReceipt(std::string_view receipt, std::string_view key) {
    if (key.empty() || receipt.size() > 4096) return std::nullopt;
    const auto dot = receipt.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    initSodium();
    const auto payloadBytes = fromBase64Url(receipt.substr(0, dot));
    const auto macBytes = fromBase64Url(receipt.substr(dot + 1));
    // The length must be settled first, because the comparison below reads a full MAC from both
    // buffers.
    if (!payloadBytes || !macBytes || macBytes->size() != crypto_auth_hmacsha256_BYTES) return std::nullopt;
    const std::string& payload = *payloadBytes;
    const Mac expected = macOf(payload, key);
    // sodium_memcmp takes the same time wherever the bytes differ, so timing does not show how
    // much of a MAC matched.
    if (sodium_memcmp(expected.data(), macBytes->data(), expected.size()) != 0) return std::nullopt;

    // Signed by someone holding the key: now read the fields.
    std::vector<std::string_view> lines;
    std::string_view rest = payload;
    for (;;) {
        const auto nl = rest.find('\n');
        // On the last line nl is npos and substr takes all that is left. A trailing newline would
        // add an empty sixth line and fail the count below.
        lines.push_back(rest.substr(0, nl));
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    if (lines.size() != 5 || lines[0] != kVersionLine) return std::nullopt;
    SandboxPurchase p;
    p.productId = lines[1];
    p.transactionId = lines[2];
    p.packageName = lines[3];
    const auto t = lines[4];
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), p.purchaseTimeMs);
    // The number must fill the whole line: "12x" stops at the x and is refused.
    if (t.empty() || ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
    return p;
}

}  // namespace zorvex::store
