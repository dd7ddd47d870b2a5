/*
 * Posts purchases to actions/iap.php and checks each reply together with the undo balance in the
 * database. SetUp signs up one player and sets the balance to 0, so a later balance is exactly
 * what the receipts credited. receiptFor() signs with the key the server is given, and
 * validateFields() wraps the receipt in a request. Derived fixtures change the configuration
 * before the server starts, to show when even a well-signed receipt is refused. The last test
 * starts local servers of its own and compares their store keys.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "platform/log.h"
#include "net/records/sandbox_receipt.h"
#include "tests/server/social_server.h"

namespace zorvex::server {
namespace {

class StoreValidateTest : public SocialServerTest {
protected:
    void SetUp() override {
        // Comes first, because signing up needs the running server and the client that it creates.
        SocialServerTest::SetUp();
        key_ = signup("3105550100");
        id_ = idOf(key_);
        // Clears whatever a new account starts with, so the tests can compare totals instead of
        // differences.
        setUndos(id_, 0);
    }
    // The order is relied on: tests swap the player by writing to element [1], which must stay
    // user_key.
    Fields validateFields(const std::string& product, const std::string& transaction, const std::string& receipt) {
        return {{"action", "validate"},   {"user_key", key_},
                {"product_id", product},  {"transaction_id", transaction},
                {"receipt", receipt},     {"signature", "com.zorvex.game"},
                {"store", "Google"}};
    }
    // The product and the transaction are both part of what is signed, so a receipt made for one
    // purchase does not fit a request for another. The number equals kStartMs, where the test
    // clock begins.
    static std::string receiptFor(const std::string& product, const std::string& transaction,
                                  const std::string& key = kTestStoreKey) {
        return store::signSandboxReceipt({product, transaction, "com.zorvex.game", 1766466000000}, key);
    }
    json validate(HttpClient& client, const Fields& f) { return client.post("actions/iap.php", f).doc(); }

    std::string key_;
    std::int64_t id_ = 0;
};

TEST_F(StoreValidateTest, APurchaseValidatedTwiceIsCreditedOnce) {
    // Declared before the first request, so that both validations fall within the capture.
    LogCapture log;
    const std::string receipt = receiptFor("zorvex.undos.15", "GPA.0001");
    const Fields f = validateFields("zorvex.undos.15", "GPA.0001", receipt);
    EXPECT_EQ(validate(*http_, f).stringify(), R"({"valid":true})");
    EXPECT_EQ(undos(id_), 15);
    // The repeat gets the same answer as the first, but the balance stays at 15 and does not
    // become 30.
    EXPECT_EQ(validate(*http_, f).stringify(), R"({"valid":true})");
    EXPECT_EQ(undos(id_), 15);
    // Looks for the first 24 characters only, so a receipt cut short in the log would be found as
    // well.
    EXPECT_FALSE(log.containsText(receipt.substr(0, 24))) << "a receipt never reaches the log";
}

TEST_F(StoreValidateTest, ConcurrentRepeatsCreditOnce) {
    const Fields f = validateFields("zorvex.undos.5", "GPA.0002", receiptFor("zorvex.undos.5", "GPA.0002"));
    std::vector<std::future<std::string>> replies;
    for (int i = 0; i < 8; ++i) {
        // std::launch::async gives every request its own thread; the default policy could run them
        // one after another in get(). Each thread has its own client, while f is shared and only
        // read.
        replies.push_back(std::async(std::launch::async, [&] {
            HttpClient client(server_->baseUrl());
            return client.post("actions/iap.php", f).body;
        }));
    }
    for (auto& r : replies) EXPECT_EQ(r.get(), R"({"valid":true})");
    // Eight valid replies but one credit: 5, where crediting each would give 40.
    EXPECT_EQ(undos(id_), 5);
}

TEST_F(StoreValidateTest, ReceiptsThatDoNotProveThePurchaseAreRefused) {
    // The rows below borrow this receipt for a different product or transaction. It is redeemed
    // properly only near the end, which also shows that the refusals did not use it up.
    const std::string genuine = receiptFor("zorvex.undos.5", "GPA.0003");
    struct Case {
        const char* name;
        Fields fields;
    };
    const Case cases[] = {
        {"signed under another key", validateFields("zorvex.undos.40", "GPA.0004",
                                                     receiptFor("zorvex.undos.40", "GPA.0004", "guessed"))},
        {"a 5-pack receipt for a 40-pack", validateFields("zorvex.undos.40", "GPA.0003", genuine)},
        {"another transaction's receipt", validateFields("zorvex.undos.5", "GPA.0005", genuine)},
        {"not a receipt", validateFields("zorvex.undos.5", "GPA.0006", "sandbox-purchase-token")},
        {"a product that is not sold", validateFields("zorvex.undos.999", "GPA.0007",
                                                      receiptFor("zorvex.undos.999", "GPA.0007"))},
    };
    for (const Case& c : cases) {
        const json answer = validate(*http_, c.fields);
        EXPECT_EQ(answer.type(), jsonType::_object) << c.name;
        EXPECT_EQ(answer.getType("valid", jsonType::_boolean).boolean_value(), false) << c.name;
        EXPECT_FALSE(answer.getString("message").empty()) << c.name;
    }
    // Checked once after all the rows: a credit from any of them would leave the balance above 0.
    EXPECT_EQ(undos(id_), 0);

    Fields wrongKey = validateFields("zorvex.undos.5", "GPA.0003", genuine);
    // Element [1] is the user_key. The receipt itself is in order here, so the refusal is about
    // the player's key.
    wrongKey[1].second = "0123456789abcdef0123456789abcdef";
    const json expired = validate(*http_, wrongKey);
    EXPECT_FALSE(expired.getBoolean("valid"));
    EXPECT_EQ(expired.getNumber("code"), 5) << expired.stringify();

    // Someone else sending this player's receipt gets nothing, and neither credits twice.
    EXPECT_TRUE(validate(*http_, validateFields("zorvex.undos.5", "GPA.0003", genuine)).getBoolean("valid"));
    Fields other = validateFields("zorvex.undos.5", "GPA.0003", genuine);
    // A second player who really is signed up, so the sign-in passes and the refusal rests on who
    // owns the purchase.
    other[1].second = signup("3105550101");
    const json refused = validate(*http_, other);
    EXPECT_FALSE(refused.getBoolean("valid"));
    EXPECT_EQ(refused.getString("message"), "This purchase belongs to another account.");
    // The single proper validation made 0 into 5; the other player's attempt added nothing to it.
    EXPECT_EQ(undos(id_), 5);
}

class StoreWithoutKeyTest : public StoreValidateTest {
protected:
    // Runs after the base SetUp has filled in kTestStoreKey, so clearing it leaves the server
    // without a key, while receiptFor() still signs with the old one.
    void configure(ServerConfig& c) override { c.storeKey.clear(); }
};

TEST_F(StoreWithoutKeyTest, NoPurchaseIsAcceptedWithoutAKey) {
    const json answer =
        validate(*http_, validateFields("zorvex.undos.5", "GPA.0010", receiptFor("zorvex.undos.5", "GPA.0010")));
    EXPECT_FALSE(answer.getBoolean("valid"));
    EXPECT_EQ(undos(id_), 0);
}

// A deployment with the sandbox store off: a receipt signed with the very key it is configured
// with (a key that shipped somewhere, or leaked) credits nothing.
class StoreSandboxOffTest : public StoreValidateTest {
protected:
    // Only the switch changes; the store key stays, so the receipt's signature matches and cannot
    // be the cause of the refusal.
    void configure(ServerConfig& c) override { c.sandboxStore = false; }
};

TEST_F(StoreSandboxOffTest, SandboxReceiptsAreRefusedWhenTheSandboxStoreIsOff) {
    const json answer =
        validate(*http_, validateFields("zorvex.undos.40", "GPA.0011", receiptFor("zorvex.undos.40", "GPA.0011")));
    EXPECT_FALSE(answer.getBoolean("valid"));
    EXPECT_EQ(undos(id_), 0);
}

// Local mode makes its sandbox key once for its data folder and keeps it, so receipts of an
// earlier run still verify; the store is on there.
TEST(LocalSandboxStore, KeyIsMadeOnceForTheDataFolder) {
    TempDir dir;
    const std::string folder = (dir.path() / "local").string();
    std::string first;
    {
        // The inner scope destroys this server before the same folder is opened again, so an equal
        // key later has to come from what the folder holds.
        auto server = startLocalServer(folder);
        first = server->config().storeKey;
        EXPECT_TRUE(server->config().sandboxStoreOn());
    }
    EXPECT_GE(first.size(), 32u);
    EXPECT_EQ(startLocalServer(folder)->config().storeKey, first);
    TempDir other;
    // A second folder must get a different key, which rules out one fixed key for every
    // installation.
    EXPECT_NE(startLocalServer((other.path() / "local").string())->config().storeKey, first);
}

}  // namespace
}  // namespace zorvex::server
