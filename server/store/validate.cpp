#include <memory>

#include "platform/log.h"
#include "server/core/services.h"
#include "server/http/router.h"
#include "server/storage/storage.h"
#include "net/records/sandbox_receipt.h"
#include "server/store/store.h"
#include "server/tables/users.h"

namespace zorvex::server {
namespace {

json refusal(std::string_view message) {
    json doc = json::_object();
    doc._set("valid", false);
    doc._set("message", message);
    return doc;
}

class Store {
public:
    explicit Store(Services& s) : s_(s) {}

    // "validate": the receipt must carry the sandbox store's signature over this very product and
    // transaction. The first validation of a transaction credits the pack; a repeat by the same
    // player answers valid again and credits nothing. The receipt never reaches the log.
    Answer validate(const ActionRequest& r) {
        try {
            s_.storage.read([&](StoreTx& tx) { requireUser(tx, r.form); });
            const std::string productId = r.form.text("product_id", 128);
            const std::string transactionId = r.form.text("transaction_id", 256);
            const std::string receipt = r.form.text("receipt", 4096);
            const std::string storeName = r.form.optionalText("store", 32).value_or("");
            const UndoPack* pack = findPack(productId);
            if (!pack) return Answer::ofJson(refusal("This product is not sold here."));
            // The sandbox store signs with a key a developer holds: its receipts prove nothing
            // outside development and local mode.
            if (!s_.config.sandboxStoreOn()) {
                Log::warning("server: a sandbox receipt for " + productId + " was refused: the sandbox store is off");
                return Answer::ofJson(refusal("Purchases cannot be verified by this server."));
            }
            const auto purchase = store::verifySandboxReceipt(receipt, s_.config.storeKey);
            if (!purchase || purchase->productId != productId || purchase->transactionId != transactionId) {
                Log::warning("server: a purchase of " + productId + " was refused: the receipt is not genuine");
                return Answer::ofJson(refusal("The purchase receipt could not be verified."));
            }
            bool credited = false;
            bool otherAccount = false;
            s_.storage.write([&](StoreTx& tx) {
                const UserRow me = requireUser(tx, r.form);
                // The primary key on the transaction decides, inside this one transaction, who
                // credits: a concurrent repeat finds the row and credits nothing.
                if (tx.exec("INSERT OR IGNORE INTO purchases (transaction_id, user_id, product_id, undos, store, created_ms) "
                            "VALUES (?, ?, ?, ?, ?, ?)",
                            {transactionId, me.id, productId, static_cast<std::int64_t>(pack->undos), storeName,
                             s_.clock.nowMs()}) == 1) {
                    tx.exec("UPDATE users SET undos = undos + ? WHERE id = ?", {static_cast<std::int64_t>(pack->undos), me.id});
                    credited = true;
                } else {
                    otherAccount = tx.scalar("SELECT user_id FROM purchases WHERE transaction_id = ?", {transactionId}) != me.id;
                }
            });
            if (otherAccount) return Answer::ofJson(refusal("This purchase belongs to another account."));
            Log::log("server: purchase of " + productId + (credited ? " credited" : " already credited"));
            json doc = json::_object();
            doc._set("valid", true);
            return Answer::ofJson(doc);
        } catch (const ApiError& e) {
            // The code goes along, so an expired key (5) reads as such.
            json doc = refusal(e.what());
            doc._set("code", e.code);
            return Answer::ofJson(doc);
        }
    }

private:
    const UndoPack* findPack(const std::string& productId) const {
        for (const UndoPack& p : s_.config.undoPacks) {
            if (p.productId == productId) return &p;
        }
        return nullptr;
    }

    Services& s_;
};

}  // namespace

void registerStoreActions(Router& router, Services& services) {
    auto store = std::make_shared<Store>(services);
    router.action("actions/iap.php", "validate", AnswerStyle::Status,
                  [store](const ActionRequest& r) { return store->validate(r); });
}

}  // namespace zorvex::server
