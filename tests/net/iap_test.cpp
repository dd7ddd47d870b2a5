// Buying undo packs through the sandbox store: the purchase, the server's validation against the
// reference server (with the dev key of the settings asset), the consumption queue, packs left
// owned by an earlier run, and failures that must not reach the server.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "net/iap/iap.h"
#include "net/iap/store_settings.h"
#include "net/iap/undo_item.h"
#include "platform/sim/store/sandbox_store.h"
#include "server/main/game_server.h"
#include "tests/net/connection_fixture.h"

namespace zorvex::testing {
namespace {

using Outcome = sim::SandboxStore::Outcome;

const std::vector<server::UndoPack> kPacks = server::defaultUndoPacks();  // 5, 15 and 40 undos

// The key the sandbox store and the development server share (the shipped settings carry none).
std::string devKey() { return "zorvex-iap-test-key"; }

std::vector<sim::SandboxStore::Product> catalogue() {
    return {{kPacks[0].productId, "$0.99", "5 Undos"},
            {kPacks[1].productId, "$2.99", "15 Undos"},
            {kPacks[2].productId, "$6.99", "40 Undos"}};
}
std::vector<std::string> productIds() { return {kPacks[0].productId, kPacks[1].productId, kPacks[2].productId}; }

class IapTest : public ConnectionTest {
protected:
    std::filesystem::path folder;
    std::unique_ptr<server::GameServer> ref;
    std::shared_ptr<sim::SandboxStore> store;
    std::unique_ptr<IAP> iap;
    std::vector<std::string> tokens;  // every purchase token the store handed out
    EventToken tokenWatch;

    void SetUp() override {
        ConnectionTest::SetUp();
        clock.setUtc(std::chrono::system_clock::now());
        static int serial = 0;
        folder = std::filesystem::temp_directory_path() /
                 ("zorvex-iap-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        server::ServerConfig config;
        config.dataDir = (folder / "server").string();
        config.syncFull = false;
        config.devMode = true;
        config.passwordHash = "min";
        config.threads = 8;
        config.storeKey = devKey();
        config.rateAddress = 0;  // every client of the tests is on one address
        config.rateAccount = 0;
        ASSERT_FALSE(config.storeKey.empty());
        ref = std::make_unique<server::GameServer>(config);
        ref->start();
        Game::settings().server = ref->baseUrl();
        Game::settings().userKey.clear();
    }
    void TearDown() override {
        iap.reset();
        store.reset();
        ConnectionTest::TearDown();
        http.reset();
        ref->stop();
        ref.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // A store (its file in the test folder) and the IAP over it, loaded with the three packs.
    void openStore(const std::string& key) {
        store = std::make_shared<sim::SandboxStore>(engine, SandboxReceiptSigner(key), folder / "sandbox-store.json");
        store->setCatalogue(catalogue());
        tokenWatch = store->purchaseSucceededEvent.subscribe(
            [this](const BillingPurchase& p) { tokens.push_back(p.purchaseToken); });
        iap = std::make_unique<IAP>(engine, store, "public-key");
        IAP::InitialRequestProductData(productIds());
        ASSERT_TRUE(runUntil([&] { return IAP::loadedProducts.size() == 3; }));
    }
    void signUp(const std::string& phone) {
        Calls calls;
        Connection::NewSignup(phone, calls.callback());
        ASSERT_TRUE(settle(calls));
        ASSERT_TRUE(calls.only().hasData());
        refreshUser();
    }
    // Signed in against the scripted server, which records every request, with `undos` coins.
    void signInOnScriptedServer(int undos) {
        Game::settings().server = server.baseUrl();
        Game::settings().userKey = kUserKey;
        FullUserPayload user;
        user.undo_buttons = undos;
        Payload payload;
        payload.user = user;
        Game::setPayload(payload);
    }
    void refreshUser() {
        bool done = false;
        Connection::GetUserInfo([&](ConnectionResponse r) {
            Connection::fetchResponse(std::move(r));
            done = true;
        });
        ASSERT_TRUE(runUntil([&] { return done; }));
    }

    std::optional<bool> buy(int pack) {
        std::optional<bool> result;
        Connection::Purchase(UndoItem{kPacks[pack].productId, kPacks[pack].undos, ""}, [&](bool ok) { result = ok; });
        runUntil([&] { return result.has_value(); });
        engine.runFor(0.1);
        return result;
    }

    void expectNoTokenLogged() {
        ASSERT_FALSE(tokens.empty());
        for (const std::string& token : tokens) {
            const std::string mac = token.substr(token.find('.') + 1);
            EXPECT_FALSE(logs.containsText(token));
            EXPECT_FALSE(logs.containsText(mac)) << "a log line holds a receipt's signature";
        }
    }
};

TEST_F(IapTest, APackIsCreditedOnceConsumedAndCanBeBoughtAgain) {
    signUp("5550101010");
    openStore(devKey());
    EXPECT_EQ(IAP::loadedProducts[0].price, "$0.99");
    const int before = Game::userUndos();

    ASSERT_EQ(buy(0), std::optional<bool>(true));
    EXPECT_EQ(Game::userUndos(), before + 5);  // the server's record, refreshed
    EXPECT_TRUE(effects->dialogs.empty());
    // Acknowledged and then consumed: the store no longer holds it.
    ASSERT_TRUE(runUntil([&] { return store->owned().empty() && iap->consumingSnapshot().empty() && !iap->busy; }, 10));

    ASSERT_EQ(buy(0), std::optional<bool>(true));
    EXPECT_EQ(Game::userUndos(), before + 10);
    expectNoTokenLogged();
}

TEST_F(IapTest, TheSameTransactionValidatedAgainIsNotCreditedTwice) {
    signUp("5550101011");
    openStore(devKey());
    std::optional<BillingPurchase> bought;
    EventToken watch = store->purchaseSucceededEvent.subscribe([&](const BillingPurchase& p) { bought = p; });
    const int before = Game::userUndos();
    ASSERT_EQ(buy(0), std::optional<bool>(true));
    ASSERT_TRUE(bought.has_value());

    Calls again;
    Connection::ValidatePurchase({bought->productId, bought->orderId, bought->purchaseToken, bought->packageName},
                                 again.callback());
    ASSERT_TRUE(settle(again));
    ASSERT_NE(again.data<std::string>(), nullptr);
    EXPECT_EQ(*again.data<std::string>(), "OK");
    refreshUser();
    EXPECT_EQ(Game::userUndos(), before + 5);
}

TEST_F(IapTest, AReceiptSignedWithAnotherKeyIsRefused) {
    signUp("5550101012");
    openStore("not-the-dev-key");
    const int before = Game::userUndos();
    ASSERT_EQ(buy(0), std::optional<bool>(false));
    ASSERT_EQ(effects->dialogs.size(), 1u);
    EXPECT_EQ(effects->dialogs[0].title, "Purchase");
    EXPECT_EQ(effects->dialogs[0].message, "The purchase receipt could not be verified.");
    refreshUser();
    EXPECT_EQ(Game::userUndos(), before);
    // Refused packs stay owned for a later recovery.
    EXPECT_EQ(store->owned().size(), 1u);
    expectNoTokenLogged();
}

// Store failures end the purchase with done(false) and send nothing to the server.
TEST_F(IapTest, AFailedStorePurchaseSendsNothing) {
    Game::settings().server = server.baseUrl();  // the scripted server records every request
    Game::settings().userKey = kUserKey;
    struct Case {
        const char* name;
        std::optional<Outcome> outcome;
        std::string productId;
    };
    const std::vector<Case> cases{
        {"cancelled", Outcome{Outcome::Kind::Cancel}, kPacks[0].productId},
        {"failed", Outcome{Outcome::Kind::Fail, billing_response::SERVICE_UNAVAILABLE, "Service unavailable"},
         kPacks[0].productId},
        {"unknown product", std::nullopt, "zorvex.undos.999"},
    };
    openStore(devKey());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.outcome) store->scriptPurchase(*c.outcome);
        std::optional<bool> result;
        Connection::Purchase(UndoItem{c.productId, 5, ""}, [&](bool ok) { result = ok; });
        EXPECT_FALSE(result.has_value()) << "the store answers in a later frame";
        ASSERT_TRUE(runUntil([&] { return result.has_value(); }));
        EXPECT_FALSE(*result);
    }
    // A pack already owned (bought, never validated) cannot be bought again.
    store->purchaseProduct(kPacks[1].productId);
    engine.runFor(0.1);
    std::optional<bool> owned;
    Connection::Purchase(UndoItem{kPacks[1].productId, 15, ""}, [&](bool ok) { owned = ok; });
    ASSERT_TRUE(runUntil([&] { return owned.has_value(); }));
    EXPECT_FALSE(*owned);
    EXPECT_TRUE(logs.containsText("Item already owned"));
    engine.runFor(0.5);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(effects->dialogs.empty());
}

// What the server answers decides; only the JSON value true is valid.
TEST_F(IapTest, TheServersRefusalIsShownAndNothingIsAdded) {
    signInOnScriptedServer(4);
    openStore(devKey());
    struct Case {
        std::string answer;
        std::string message;
    };
    const std::vector<Case> cases{
        {R"({"valid":false,"message":"This purchase belongs to another account."})",
         "This purchase belongs to another account."},
        {R"({"valid":1})", Connection::MSG_PURCHASE_PROBLEM},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].answer);
        server.script("/actions/iap.php", {FakeReply::json(cases[i].answer)});
        std::optional<bool> result;
        Connection::Purchase(UndoItem{kPacks[i].productId, kPacks[i].undos, ""}, [&](bool ok) { result = ok; });
        ASSERT_TRUE(runUntil([&] { return result.has_value(); }));
        EXPECT_FALSE(*result);
        ASSERT_EQ(effects->dialogs.size(), i + 1);
        EXPECT_EQ(effects->dialogs.back().title, "Purchase");
        EXPECT_EQ(effects->dialogs.back().message, cases[i].message);
        EXPECT_EQ(Game::userUndos(), 4);
    }
    const ReceivedRequest sent = lastRequest();
    EXPECT_EQ(sent.field("action"), "validate");
    EXPECT_EQ(sent.field("product_id"), kPacks[1].productId);
    EXPECT_EQ(sent.field("store"), "Google");
    EXPECT_EQ(sent.field("receipt"), tokens.back());
    expectNoTokenLogged();
}

// A store whose answers the test raises itself, for purchases the sandbox store never reports.
class ScriptedBilling final : public Billing {
public:
    void init(const std::string& publicKey) override { keys.push_back(publicKey); }
    void queryInventory(const std::vector<std::string>&) override {}
    void purchaseProduct(const std::string& productId) override { purchases.push_back(productId); }
    void acknowledgePurchase(const std::string& productId) override { acknowledged.push_back(productId); }
    void consumeProduct(const std::string&) override {}
    std::vector<std::string> keys;  // handed to init
    std::vector<std::string> purchases;
    std::vector<std::string> acknowledged;
};

// The validation sends its fields in a fixed order; a token or package name the store left
// empty is not sent. A refresh of the user record that fails still ends the purchase with
// done(true), keeping the pack the client added.
TEST_F(IapTest, TheValidationSendsTheStoresPurchaseInOrder) {
    signInOnScriptedServer(4);
    auto billing = std::make_shared<ScriptedBilling>();
    iap = std::make_unique<IAP>(engine, billing, "public-key");
    struct Case {
        const char* name;
        std::string token;
        std::string packageName;
        std::vector<std::string> fields;
    };
    const std::vector<Case> cases{
        {"complete", "payload.mac", "com.zorvex.game",
         {"action", "user_key", "product_id", "transaction_id", "receipt", "signature", "store"}},
        {"no token, no package", "", "", {"action", "user_key", "product_id", "transaction_id", "store"}},
    };
    int undos = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t earlier = server.requestCount();
        server.script("/actions/iap.php", {FakeReply::json(R"({"valid":true})")});
        std::optional<bool> result;
        int calls = 0;
        Connection::Purchase(UndoItem{kPacks[0].productId, kPacks[0].undos, ""}, [&](bool ok) {
            result = ok;
            ++calls;
        });
        ASSERT_EQ(billing->purchases.size(), 1u);
        billing->purchases.clear();
        BillingPurchase bought{kPacks[0].productId, "GPA.1234-5678-9012-34567", c.packageName, c.token, 0,
                               PurchaseState::Purchased, false};
        billing->purchaseSucceededEvent.raise(bought);
        ASSERT_TRUE(runUntil([&] { return result.has_value(); }));
        engine.runFor(0.2);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(*result);
        undos += kPacks[0].undos;
        EXPECT_EQ(Game::userUndos(), undos);
        const std::vector<ReceivedRequest> sent = server.requests();
        const auto validate = std::find_if(sent.begin() + earlier, sent.end(), [](const ReceivedRequest& r) {
            return r.path == "/actions/iap.php";
        });
        ASSERT_NE(validate, sent.end());
        EXPECT_EQ(validate->fieldNames(), c.fields);
        EXPECT_EQ(validate->field("action"), "validate");
        EXPECT_EQ(validate->field("user_key"), kUserKey);
        EXPECT_EQ(validate->field("product_id"), kPacks[0].productId);
        EXPECT_EQ(validate->field("transaction_id"), bought.orderId);
        EXPECT_EQ(validate->field("store"), "Google");
        if (!c.token.empty()) {
            EXPECT_EQ(validate->field("receipt"), c.token);
            EXPECT_EQ(validate->field("signature"), c.packageName);
        }
    }
    EXPECT_EQ(billing->acknowledged.size(), cases.size());
    EXPECT_TRUE(effects->dialogs.empty());
    EXPECT_TRUE(logs.containsText("purchaseSucceededEvent: "));
    EXPECT_FALSE(logs.containsText("payload.mac"));
}

// Packs left owned by an earlier run are finished when the next run's inventory arrives: one
// already validated (acknowledged) is consumed at once; a pending one and one the game closed
// on before validating it are validated (credited) first. Then each pack can be bought again.
TEST_F(IapTest, PacksLeftOwnedAreFinishedAtTheNextStart) {
    signUp("5550101013");
    const int before = Game::userUndos();
    {
        sim::SandboxStore earlier(engine, SandboxReceiptSigner(devKey()), folder / "sandbox-store.json");
        earlier.setCatalogue(catalogue());
        earlier.init("public-key");
        earlier.purchaseProduct(kPacks[0].productId);
        earlier.acknowledgePurchase(kPacks[0].productId);  // validated and acknowledged in that run
        earlier.scriptPurchase(Outcome{Outcome::Kind::Pending});
        earlier.purchaseProduct(kPacks[1].productId);
        earlier.purchaseProduct(kPacks[2].productId);  // the run ended before validation
        engine.runFor(0.1);
        ASSERT_EQ(earlier.owned().size(), 3u);
        for (const BillingPurchase& p : earlier.owned()) tokens.push_back(p.purchaseToken);
    }
    openStore(devKey());
    ASSERT_EQ(store->owned().size(), 3u);  // kept in the store's file
    ASSERT_TRUE(runUntil([&] { return store->owned().empty(); }, 20));
    refreshUser();
    EXPECT_EQ(Game::userUndos(), before + 15 + 40);  // the acknowledged pack is not credited again
    EXPECT_TRUE(logs.containsText("Consuming " + kPacks[0].productId));
    EXPECT_TRUE(logs.containsText("Validating " + kPacks[1].productId));
    EXPECT_TRUE(logs.containsText("Validating " + kPacks[2].productId));
    EXPECT_FALSE(logs.containsText("Validating " + kPacks[0].productId));

    ASSERT_EQ(buy(0), std::optional<bool>(true));
    EXPECT_EQ(Game::userUndos(), before + 60);
    expectNoTokenLogged();
}

// Two queued packs are consumed one at a time, at least 2 s apart; a failure of the first one
// moves on to the second at the next attempt.
TEST_F(IapTest, TheConsumptionQueueRotatesPastAFailure) {
    {
        sim::SandboxStore earlier(engine, SandboxReceiptSigner(devKey()), folder / "sandbox-store.json");
        earlier.setCatalogue(catalogue());
        earlier.init("public-key");
        for (const auto& pack : {kPacks[0], kPacks[1]}) {
            earlier.purchaseProduct(pack.productId);
            earlier.acknowledgePurchase(pack.productId);  // validated in that run
        }
        engine.runFor(0.1);
    }
    store = std::make_shared<sim::SandboxStore>(engine, SandboxReceiptSigner(devKey()), folder / "sandbox-store.json");
    store->setCatalogue(catalogue());
    store->failNextConsume("Service unavailable");
    struct Attempt {
        double time;
        std::string result;
    };
    std::vector<Attempt> attempts;
    EventTokens watch;
    watch += store->consumePurchaseSucceededEvent.subscribe(
        [&](const BillingPurchase& p) { attempts.push_back({clock.time(), "consumed " + p.productId}); });
    watch += store->consumePurchaseFailedEvent.subscribe(
        [&](const std::string& e) { attempts.push_back({clock.time(), "failed: " + e}); });
    iap = std::make_unique<IAP>(engine, store, "public-key");
    IAP::InitialRequestProductData(productIds());
    ASSERT_TRUE(runUntil([&] { return attempts.size() >= 3; }, 15));
    engine.runFor(3);
    ASSERT_EQ(attempts.size(), 3u);
    EXPECT_TRUE(store->owned().empty());
    EXPECT_EQ(attempts[0].result, "failed: Service unavailable");
    EXPECT_EQ(attempts[1].result, "consumed " + kPacks[1].productId);
    EXPECT_EQ(attempts[2].result, "consumed " + kPacks[0].productId);
    EXPECT_GE(attempts[1].time - attempts[0].time, 2.0 - 1e-6);
    EXPECT_GE(attempts[2].time - attempts[1].time, 2.0 - 1e-6);
    EXPECT_TRUE(iap->consumingSnapshot().empty());
}

TEST(IapInstance, WithoutAStoreAPurchaseFailsAtOnceAndASecondInstanceStaysInert) {
    SimClock clock;
    Engine engine{clock};
    std::optional<bool> got;
    IAP::PurchaseProduct("zorvex.undos.5", [&](std::optional<ProductPurchased> p) { got = p.has_value(); });
    EXPECT_EQ(got, std::optional<bool>(false));

    const auto folder = std::filesystem::temp_directory_path() / ("zorvex-iap-one-" + std::to_string(::getpid()));
    auto store = std::make_shared<sim::SandboxStore>(engine, SandboxReceiptSigner("k"), folder / "s.json");
    IAP first(engine, store, "public-key");
    IAP second(engine, store, "public-key");
    EXPECT_EQ(IAP::instance, &first);
    EXPECT_FALSE(second.isInstance());
    IAP::InitialRequestProductData({"a"});
    engine.runFor(0.2);
    EXPECT_TRUE(first.Initialized);
    EXPECT_FALSE(second.Initialized);
    EXPECT_EQ(std::count(store->requests.begin(), store->requests.end(), "init"), 1);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// Whoever holds the sandbox store's key can sign receipts: the shipped settings carry none (local
// mode makes one for its own server).
TEST(IapInstance, TheShippedSettingsCarryNoSandboxKey) {
    const std::filesystem::path previous = AppSettings::AssetsFolder();
    AppSettings::SetAssetsFolder(std::filesystem::path(ZORVEX_SOURCE_DIR) / "assets");
    EXPECT_EQ(StoreSettings::Load().sandboxStoreKey, "");
    AppSettings::SetAssetsFolder(previous);
}

// The store's public key is a deployment setting of the settings asset, handed to the billing
// plug-in when it starts; a missing member leaves it empty.
TEST(IapInstance, TheStoresPublicKeyComesFromTheSettingsAsset) {
    const std::filesystem::path previous = AppSettings::AssetsFolder();
    const auto folder = std::filesystem::temp_directory_path() / ("zorvex-iap-key-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    AppSettings::SetAssetsFolder(folder);
    const auto write = [&](const std::string& text) { std::ofstream(folder / "AppSettings.json") << text; };

    write(R"({"server":"","storePublicKey":"MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEA","sandboxStoreKey":"dev"})");
    const StoreSettings settings = StoreSettings::Load();
    EXPECT_EQ(settings.storePublicKey, "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEA");
    EXPECT_EQ(settings.sandboxStoreKey, "dev");
    {
        SimClock clock;
        Engine engine{clock};
        auto billing = std::make_shared<ScriptedBilling>();
        IAP iap(engine, billing, settings.storePublicKey);
        IAP::InitialRequestProductData({"zorvex.undos.5"});
        engine.runFor(0.2);
        EXPECT_EQ(billing->keys, std::vector<std::string>{settings.storePublicKey});
    }
    write(R"({"sandboxStoreKey":"dev"})");
    EXPECT_EQ(StoreSettings::Load().storePublicKey, "");

    AppSettings::SetAssetsFolder(previous);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace
}  // namespace zorvex::testing
