#pragma once
// The sandbox store: the billing plug-in's test mode, for desktop and headless play and tests.
//
// It sells the products of its catalogue, keeps the player's owned purchases in a small JSON
// file of its own (they survive restarts until consumed), refuses to sell a product the player
// already owns ("Item already owned", code 7), and answers every request with one of its two
// events in the next frame, on the main thread. Order ids come from libsodium's CSPRNG; the
// purchase token is the receipt its signer makes of the purchase (the launcher hands it the
// game server's sandbox receipt format, signed under the dev key the server verifies).
//
// Like a store's test mode it approves purchases at once, without a confirmation step; tests
// script other outcomes (cancel, fail with a code, pending) with scriptPurchase().
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/billing.h"
#include "platform/engine.h"

namespace zorvex::sim {

class SandboxStore final : public Billing {
public:
    struct Product {
        std::string productId;
        std::string price;  // "$0.99"
        std::string title;
    };

    // What the next purchase does instead of being approved.
    struct Outcome {
        enum class Kind { Approve, Cancel, Fail, Pending } kind = Kind::Approve;
        int responseCode = billing_response::ERROR;  // for Fail
        std::string error = "Error";                 // for Fail
    };

    // `sign`: makes each purchase's token (must be set). `file`: where owned purchases are kept.
    SandboxStore(Engine& engine, ReceiptSigner sign, std::filesystem::path file,
                 std::string packageName = "com.zorvex.game");
    ~SandboxStore() override;
    SandboxStore(const SandboxStore&) = delete;
    SandboxStore& operator=(const SandboxStore&) = delete;

    // The file in the data folder the game's sandbox store uses.
    static std::filesystem::path defaultFile();

    void setCatalogue(std::vector<Product> products) { catalogue_ = std::move(products); }
    // The next purchases, in order, take these outcomes (then purchases are approved again).
    void scriptPurchase(Outcome outcome) { script_.push_back(std::move(outcome)); }
    // The next consume request fails with this error.
    void failNextConsume(std::string error) { consumeFailures_.push_back(std::move(error)); }
    // The store connection refuses to start with this error (before init).
    void refuseBilling(std::string error) { refusal_ = std::move(error); }

    // Billing.
    void init(const std::string& publicKey) override;
    void queryInventory(const std::vector<std::string>& productIds) override;
    void purchaseProduct(const std::string& productId) override;
    void acknowledgePurchase(const std::string& productId) override;
    void consumeProduct(const std::string& productId) override;

    // What the player owns now (read by tests and the dev tools).
    const std::vector<BillingPurchase>& owned() const { return owned_; }
    bool initialized() const { return initialized_; }
    // Requests made so far, by kind ("init", "inventory", "purchase", "acknowledge", "consume").
    std::vector<std::string> requests;

private:
    void later(std::function<void()> answer);
    void deliver();
    void load();
    void save() const;
    BillingPurchase* ownedPurchase(const std::string& productId);
    const Product* product(const std::string& productId) const;

    Engine& engine_;
    ReceiptSigner sign_;
    std::filesystem::path file_;
    std::string packageName_;
    std::vector<Product> catalogue_;
    std::deque<Outcome> script_;
    std::deque<std::string> consumeFailures_;
    std::optional<std::string> refusal_;
    bool initialized_ = false;
    std::vector<BillingPurchase> owned_;
    std::vector<std::function<void()>> pending_;  // answers not yet delivered
    std::vector<std::uint64_t> askedAt_;          // the frame each was asked in
    PassToken pass_;
};

}  // namespace zorvex::sim
