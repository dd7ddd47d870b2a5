// The payment-method page bridge on the reference server's claim page: the method the winner
// chooses there comes back through the in-app browser and is kept and shown by the game.
#include <gtest/gtest.h>

#include "app/settings/preference_keys.h"
#include "app/utils/claim_page.h"
#include "app/utils/js_execute.h"
#include "e2e_fixture.h"
#include "game/session/game.h"
#include "platform/preferences.h"
#include "platform/scene/layout_file.h"
#include "platform/sim/browser/headless_browser.h"
#include "server/core/services.h"
#include "server/main/game_server.h"
#include "server/storage/storage.h"

namespace zorvex::e2e {
namespace {

TEST(PaymentMethodE2E, TheClaimPagesChoiceIsKeptAndShown) {
    DataFolder data;
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    scene::Automation& ui = app->automation();
    board::BoardPlayer player(ui, {});
    const double end = app->clock().time() + 120;
    while (!(RoundReady() && Game::data.hasGame()) && app->clock().time() < end) {
        player.step();
        ui.frame();
    }
    ASSERT_TRUE(Game::data.hasGame());
    const std::int64_t gameId = std::stoll(*Game::data.gameID);
    app->localServer()->services().storage.write(
        [&](server::StoreTx& tx) { tx.exec("UPDATE games SET state = 'W', jackpot = 1 WHERE id = ?", {gameId}); });

    const char* layout = R"({"root": {"name": "Winnings", "components": [
        {"type": "Text", "text": "Choose how we pay you"}, {"type": "JSExecute"}]}})";
    app->scenes().activeScene().addRoot(scene::parsePrefab(layout, "payment-method"));
    ui.frame();
    auto label = [&] { return app->scenes().find("Winnings")->getComponent<scene::Text>()->text(); };

    sim::HeadlessBrowser* browser = app->headlessBrowser();
    ASSERT_NE(browser, nullptr);
    ClaimPage::Open(ClaimPage::CurrentAddress());
    ASSERT_TRUE(ui.waitUntil([&] { return !browser->loading() && browser->page().status == 200; }, 30));
    ASSERT_TRUE(browser->submitForm({{"method", "bank"}, {"paypal_email", "w@example.com"}, {"first_name", "Wyn"},
                                     {"last_name", "Ner"}}));
    ASSERT_TRUE(ui.waitUntil([&] { return !browser->isOpen(); }, 30)) << "the page's message closes the browser";
    EXPECT_EQ(label(), "Pay me via ACH Bank Transfer");
    EXPECT_EQ(Game::payload().user->payment_method, "Bank");
    EXPECT_EQ(Preferences::current().getString(prefs::PAYMENT_METHOD), "Bank");

    // A page that sends anything else changes nothing.
    ClaimPage::Open(ClaimPage::CurrentAddress());
    ASSERT_TRUE(ui.waitUntil([&] { return !browser->loading() && browser->page().status == 200; }, 30));
    browser->sendMessage("<size=400%>Crypto</size>");
    ASSERT_TRUE(ui.waitUntil([&] { return !browser->isOpen(); }, 30));
    EXPECT_EQ(label(), "Pay me via ACH Bank Transfer");
    EXPECT_EQ(Game::payload().user->payment_method, "Bank");
    EXPECT_EQ(Preferences::current().getString(prefs::PAYMENT_METHOD), "Bank");
}

}  // namespace
}  // namespace zorvex::e2e
