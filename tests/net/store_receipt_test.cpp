/*
 * Proves that a signed sandbox receipt gives back the purchase it was made from, and that altered,
 * cut or wrongly keyed receipts give nothing. The tests share one constant purchase and take
 * receipts apart at the first dot, with the payload before it and the MAC after it. A receipt that
 * fails to verify comes back as an empty optional, while bad input to signing throws.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "net/records/sandbox_receipt.h"

namespace zorvex::store {
namespace {

const SandboxPurchase kPurchase{"undo_pack_15", "GPA.1234-5678", "com.zorvex.game", 1766451600123};

TEST(StoreReceipt, SignedReceiptVerifiesToTheSamePurchase) {
    const std::string receipt = signSandboxReceipt(kPurchase, "dev-key");
    const auto back = verifySandboxReceipt(receipt, "dev-key");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, kPurchase);
    // Receipts travel in forms and URLs: only URL-safe characters.
    EXPECT_EQ(receipt.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_."),
              std::string::npos);
}

TEST(StoreReceipt, ForgedOrDamagedReceiptsAreRefused) {
    const std::string good = signSandboxReceipt(kPurchase, "dev-key");
    const auto dot = good.find('.');
    // Same purchase with another product, signed by someone without our key.
    SandboxPurchase bigger = kPurchase;
    bigger.productId = "undo_pack_40";
    // This receipt is well formed in itself, so only the key can be the reason it is refused.
    const std::string otherKey = signSandboxReceipt(bigger, "guessed-key");
    // The payload of the bigger pack with the MAC of the genuine receipt.
    const std::string spliced = otherKey.substr(0, otherKey.find('.')) + good.substr(dot);
    std::string flipped = good;
    // An 'A' becomes 'B' and any other character becomes 'A', so the result differs from the
    // original whatever stood there. Position dot / 2 lies inside the payload.
    flipped[dot / 2] = flipped[dot / 2] == 'A' ? 'B' : 'A';

    struct Case {
        const char* name;
        std::string receipt;
        std::string key;
    };
    const Case cases[] = {
        {"signed under another key", otherKey, "dev-key"},
        {"payload swapped under a genuine MAC", spliced, "dev-key"},
        {"one payload character changed", flipped, "dev-key"},
        {"MAC cut short", good.substr(0, good.size() - 4), "dev-key"},
        {"no MAC", good.substr(0, dot), "dev-key"},
        {"empty", "", "dev-key"},
        {"not Base64", "%%%.###", "dev-key"},
        {"empty key", good, ""},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(verifySandboxReceipt(c.receipt, c.key).has_value()) << c.name;
    }
}

TEST(StoreReceipt, SigningRefusesFieldsThatWouldChangeTheLayout) {
    SandboxPurchase p = kPurchase;
    // A line break inside a field could pass for a boundary between fields, so signing has to
    // throw instead of producing a receipt.
    p.transactionId = "T1\nundo_pack_40";
    EXPECT_THROW(signSandboxReceipt(p, "dev-key"), std::invalid_argument);
    EXPECT_THROW(signSandboxReceipt(kPurchase, ""), std::invalid_argument);
}

}  // namespace
}  // namespace zorvex::store
