/*
 * Plays the billing service from memory. A request decides its outcome at once, changes and saves
 * the owned purchases where it succeeds, and queues the event that reports it; a pass in the
 * engine's input phase raises the queued events in the order they were asked. init() has to come
 * before queryInventory() and purchaseProduct(), while acknowledgePurchase() and consumeProduct()
 * do not check for it. The constructor loads the owned purchases, and save() writes the full list
 * again after a change.
 */
#include "platform/sim/store/sandbox_store.h"

#include <sodium.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/json/mapper.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace zorvex::sim {
namespace {

// One owned purchase as the store's file keeps it.
struct OwnedRecord {
    std::string productId;
    std::string orderId;
    std::string packageName;
    std::string purchaseToken;
    std::int64_t purchaseTime = 0;
    // The number behind the PurchaseState enum; load() turns values outside 0 to 2 into
    // Unspecified.
    std::int32_t purchaseState = 0;
    bool acknowledged = false;
};
struct StoreFile {
    std::vector<OwnedRecord> owned;
};

// Found by argument-dependent lookup, so they live beside the records.
ZORVEX_FIELDS(OwnedRecord) {
    // The quoted names are the keys in the file, so renaming one stops it matching files already
    // written.
    v("productId", r.productId);
    v("orderId", r.orderId);
    v("packageName", r.packageName);
    v("purchaseToken", r.purchaseToken);
    v("purchaseTime", r.purchaseTime);
    v("purchaseState", r.purchaseState);
    v("acknowledged", r.acknowledged);
}
ZORVEX_FIELDS(StoreFile) { v("owned", r.owned); }

// An order id in the store's style, "GPA.dddd-dddd-dddd-ddddd", from the CSPRNG.
std::string newOrderId() {
    auto digits = [](int n) {
        std::string s;
        // randombytes_uniform(10) gives 0 to 9 with equal chance, which a plain remainder of a
        // random byte would not.
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + randombytes_uniform(10)));
        return s;
    };
    return "GPA." + digits(4) + "-" + digits(4) + "-" + digits(4) + "-" + digits(5);
}

// Wall-clock Unix time, independent of the engine's clock.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// "$0.99" -> 990000 micros; text without a number gives 0.
std::int64_t micros(const std::string& price) {
    // Characters other than digits and the point are skipped, so "$1,234.50" gives 1234500000. A
    // point counts only after a digit, which keeps the one in "Rs. 50" from starting a fraction.
    std::int64_t whole = 0, fraction = 0, scale = 1000000;
    bool seenDigit = false, inFraction = false;
    for (char c : price) {
        if (c >= '0' && c <= '9') {
            seenDigit = true;
            if (inFraction) {
                // scale is the worth of the last digit read: 100000 for the first decimal, 1 for
                // the sixth. Further decimals are dropped.
                if (scale > 1) {
                    scale /= 10;
                    fraction += (c - '0') * scale;
                }
            } else {
                whole = whole * 10 + (c - '0');
            }
        } else if (c == '.' && seenDigit) {
            inFraction = true;
        }
    }
    return whole * 1000000 + fraction;
}

}  // namespace

SandboxStore::SandboxStore(Engine& engine, ReceiptSigner sign, std::filesystem::path file, std::string packageName)
    : engine_(engine), sign_(std::move(sign)), file_(std::move(file)), packageName_(std::move(packageName)) {
    if (!sign_) throw std::invalid_argument("the sandbox store needs its receipt signer");
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    load();
    // Registered last, when the signer has been checked and the purchases are loaded.
    pass_ = engine_.addPass(Phase::Input, [this](double) { deliver(); });
}

SandboxStore::~SandboxStore() = default;

std::filesystem::path SandboxStore::defaultFile() { return dataFolder() / "sandbox-store.json"; }

void SandboxStore::later(std::function<void()> answer) {
    // Answered from the next frame on, never inside the request.
    const std::uint64_t asked = engine_.frame();
    // pending_ and askedAt_ run in parallel: entry n of one belongs to entry n of the other, so
    // both must grow and shrink together.
    pending_.push_back(std::move(answer));
    askedAt_.push_back(asked);
}

// Raises what was asked in an earlier frame: a request from frame 7 waits while the frame is still
// 7 and goes out at 8. Entries are in order of asking, so the scan stops at the first one not yet
// due.
void SandboxStore::deliver() {
    const std::uint64_t now = engine_.frame();
    std::vector<std::function<void()>> due;
    std::size_t n = 0;
    while (n < pending_.size() && askedAt_[n] < now) ++n;
    // The due answers leave the queue before any runs, because a listener may make a new request
    // and so append to pending_ during the loop.
    due.assign(std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.begin() + n));
    pending_.erase(pending_.begin(), pending_.begin() + n);
    askedAt_.erase(askedAt_.begin(), askedAt_.begin() + n);
    for (auto& answer : due) answer();
}

void SandboxStore::init(const std::string& publicKey) {
    requests.push_back("init");
    // Test mode: receipts are signed with the dev key, so the app's public key checks nothing;
    // the connection starts unless told to refuse.
    (void)publicKey;
    if (refusal_) {
        later([this, error = *refusal_] { billingNotSupportedEvent.raise(error); });
        return;
    }
    // Set at the request, not when the event is raised, so a query made right after init() is
    // already accepted. A refusal does not set it.
    initialized_ = true;
    later([this] { billingSupportedEvent.raise(); });
}

void SandboxStore::queryInventory(const std::vector<std::string>& productIds) {
    requests.push_back("inventory");
    if (!initialized_) {
        later([this] { queryInventoryFailedEvent.raise("Billing is not initialised"); });
        return;
    }
    std::vector<BillingProduct> details;
    for (const std::string& id : productIds) {
        // Ids missing from the catalogue are left out of the answer without an error.
        if (const Product* p = product(id)) {
            details.push_back({p->productId, p->title.empty() ? p->productId : p->title, p->price, "USD", micros(p->price)});
        }
    }
    // Captures a copy of the purchases, so the answer shows what was owned at the request,
    // whatever changes before delivery.
    later([this, purchases = owned_, details = std::move(details)] {
        queryInventorySucceededEvent.raise(purchases, details);
    });
}

void SandboxStore::purchaseProduct(const std::string& productId) {
    requests.push_back("purchase");
    auto fail = [this](std::string error, int code) {
        later([this, error = std::move(error), code] { purchaseFailedEvent.raise(error, code); });
    };
    // These checks come before the script is read, so a request refused here does not use up a
    // scripted outcome.
    if (!initialized_) return fail("Billing is not initialised", billing_response::SERVICE_UNAVAILABLE);
    if (!product(productId)) return fail("Item unavailable", billing_response::ITEM_UNAVAILABLE);
    if (ownedPurchase(productId)) return fail("Item already owned", billing_response::ITEM_ALREADY_OWNED);
    Outcome outcome;
    if (!script_.empty()) {
        outcome = std::move(script_.front());
        script_.pop_front();
    }
    switch (outcome.kind) {
        case Outcome::Kind::Cancel:
            return fail("User canceled", billing_response::USER_CANCELED);
        case Outcome::Kind::Fail:
            return fail(outcome.error, outcome.responseCode);
        case Outcome::Kind::Approve:
        case Outcome::Kind::Pending:
            break;
    }
    BillingPurchase purchase;
    purchase.productId = productId;
    purchase.orderId = newOrderId();
    purchase.packageName = packageName_;
    purchase.purchaseTime = nowMs();
    purchase.purchaseState =
        outcome.kind == Outcome::Kind::Pending ? PurchaseState::Pending : PurchaseState::Purchased;
    // Signed after the other details are set, so the signer is handed the order id, time and state
    // of this purchase.
    purchase.purchaseToken = sign_(purchase);
    // Owned and saved before the event goes out: if the game stops in between, the purchase is
    // found again at the next load.
    owned_.push_back(purchase);
    save();
    later([this, purchase] { purchaseSucceededEvent.raise(purchase); });
}

void SandboxStore::acknowledgePurchase(const std::string& productId) {
    requests.push_back("acknowledge");
    BillingPurchase* purchase = ownedPurchase(productId);
    if (!purchase) {
        later([this] { acknowledgePurchaseFailedEvent.raise("Item not owned"); });
        return;
    }
    purchase->acknowledged = true;
    save();
    // The event gets a copy, as the pointer into owned_ may no longer be valid when it is raised.
    // Acknowledging twice succeeds both times.
    later([this, copy = *purchase] { acknowledgePurchaseSucceededEvent.raise(copy); });
}

void SandboxStore::consumeProduct(const std::string& productId) {
    requests.push_back("consume");
    // A scripted failure comes before the ownership check and leaves the purchase owned.
    if (!consumeFailures_.empty()) {
        std::string error = std::move(consumeFailures_.front());
        consumeFailures_.pop_front();
        later([this, error = std::move(error)] { consumePurchaseFailedEvent.raise(error); });
        return;
    }
    BillingPurchase* purchase = ownedPurchase(productId);
    if (!purchase) {
        later([this] { consumePurchaseFailedEvent.raise("Item not owned"); });
        return;
    }
    // Copied first, because the erase removes the element that purchase points to. Once it is
    // gone, the product can be bought again.
    const BillingPurchase copy = *purchase;
    std::erase_if(owned_, [&](const BillingPurchase& p) { return p.orderId == copy.orderId; });
    save();
    later([this, copy] { consumePurchaseSucceededEvent.raise(copy); });
}

// Ignores the state, so a pending purchase also blocks buying the product again. The pointer must
// not be kept across a change to owned_.
BillingPurchase* SandboxStore::ownedPurchase(const std::string& productId) {
    for (BillingPurchase& p : owned_)
        if (p.productId == productId) return &p;
    return nullptr;
}

const SandboxStore::Product* SandboxStore::product(const std::string& productId) const {
    for (const Product& p : catalogue_)
        if (p.productId == productId) return &p;
    return nullptr;
}

void SandboxStore::load() {
    std::error_code ec;
    // With the error code overload, a path that cannot be examined counts as absent instead of
    // throwing; the store then starts empty.
    if (!std::filesystem::exists(file_, ec)) return;
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    try {
        const StoreFile stored = JsonMapper::fromText<StoreFile>(text.str());
        for (const OwnedRecord& r : stored.owned) {
            BillingPurchase p{r.productId, r.orderId, r.packageName, r.purchaseToken, r.purchaseTime,
                              static_cast<PurchaseState>(r.purchaseState), r.acknowledged};
            if (r.purchaseState < 0 || r.purchaseState > 2) p.purchaseState = PurchaseState::Unspecified;
            owned_.push_back(std::move(p));
        }
    } catch (const MappingError&) {
        // Keep the unreadable file for a look; the store starts with nothing owned. (The
        // mapper's message may quote the file, which holds purchase tokens: not logged.)
        Log::warning("sandbox store: its purchases file is unreadable; it is kept beside as .unreadable");
        // Moved out of the way because the next save() would otherwise replace it.
        std::filesystem::rename(file_, file_.string() + ".unreadable", ec);
    }
}

// Failures are only logged: the change stays in memory and the request still reports success.
void SandboxStore::save() const {
    StoreFile stored;
    for (const BillingPurchase& p : owned_) {
        stored.owned.push_back({p.productId, p.orderId, p.packageName, p.purchaseToken, p.purchaseTime,
                                static_cast<std::int32_t>(p.purchaseState), p.acknowledged});
    }
    // Written beside and renamed over, so a crash leaves the old file or the new one.
    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    const std::filesystem::path temp = file_.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << JsonMapper::toText(stored);
        // Flushed before the test, so that an error in writing buffered data shows in the stream's
        // state. On failure the old file is left untouched.
        out.flush();
        if (!out) {
            Log::error("sandbox store: cannot write its purchases file");
            return;
        }
    }
    // The inner block has closed the stream by now, so the complete file is what gets renamed.
    std::filesystem::rename(temp, file_, ec);
    if (ec) Log::error("sandbox store: cannot replace its purchases file: " + ec.message());
}

}  // namespace zorvex::sim
