// The payment-method page bridge on the reference server's claim page: the method the winner
// chooses there comes back through the in-app browser and is kept and shown by the game.
#include <gtest/gtest.h>

#include "app/settings/preference_keys.h"
#include "app/utils/claim_page.h"
#include "app/utils/js_execute.h"
#include "e2e_fixture.h"
#include "game/summary/win_process.h"
#include "game/session/game.h"
#include "platform/preferences.h"
#include "platform/scene/layout_file.h"
#include "platform/sim/browser/headless_browser.h"
#include "server/core/services.h"
#include "server/main/game_server.h"
#include "server/storage/storage.h"

namespace zorvex::e2e {
namespace {

// Signs in on the game screen and marks the round a won one on the server, as a full board would.
void WinARound(launcher::Launcher& app) {
    scene::Automation& ui = app.automation();
    board::BoardPlayer player(ui, {});
    const double end = app.clock().time() + 120;
    while (!(RoundReady() && Game::data.hasGame()) && app.clock().time() < end) {
        player.step();
        ui.frame();
    }
    ASSERT_TRUE(Game::data.hasGame());
    const std::int64_t gameId = std::stoll(*Game::data.gameID);
    app.localServer()->services().storage.write(
        [&](server::StoreTx& tx) { tx.exec("UPDATE games SET state = 'W', jackpot = 1 WHERE id = ?", {gameId}); });
}

TEST(PaymentMethodE2E, TheClaimPagesChoiceIsKeptAndShown) {
    DataFolder data;
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    scene::Automation& ui = app->automation();
    WinARound(*app);
    if (::testing::Test::HasFatalFailure()) return;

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

// The win block of the game screen carries the bridge: the claim page it opens after a full
// board sends the chosen method back, and the block's label shows it as plain text.
TEST(PaymentMethodE2E, TheWinBlocksClaimPageChoiceIsShownOnTheBlock) {
    DataFolder data;
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    scene::Automation& ui = app->automation();
    WinARound(*app);
    if (::testing::Test::HasFatalFailure()) return;

    const std::string block = "GameCanvas/Gameplay/WinBlock";
    ASSERT_NE(board::WinProcess::instance, nullptr);
    sim::HeadlessBrowser* browser = app->headlessBrowser();
    auto choose = [&](const std::function<void()>& onPage) {
        board::WinProcess::instance->node().setActive(true);
        ui.frame();
        board::WinProcess::instance->OpenClaimPage();
        ASSERT_TRUE(ui.waitUntil([&] { return !browser->loading() && browser->page().status == 200; }, 30));
        onPage();
        ASSERT_TRUE(ui.waitUntil([&] { return !browser->isOpen(); }, 30)) << "the page's message closes the browser";
    };
    int summaries = 0;
    board::WinProcess::SetCallback([&] { ++summaries; });
    choose([&] {
        ASSERT_TRUE(browser->submitForm({{"method", "paypal"}, {"paypal_email", "w@example.com"}, {"first_name", "Wyn"},
                                         {"last_name", "Ner"}}));
    });
    EXPECT_EQ(ui.text(block + "/Winnings"), "Pay me via PayPal");
    // The choice stays in view a moment before the summary takes over.
    ui.advance(board::WinProcess::kChoiceSeconds / 2);
    EXPECT_TRUE(ui.isActive(block)) << "the chosen method is read before the block goes";
    EXPECT_EQ(summaries, 0);
    ui.advance(board::WinProcess::kChoiceSeconds);
    EXPECT_FALSE(ui.isActive(block));
    EXPECT_EQ(summaries, 1);
    EXPECT_EQ(Game::payload().user->payment_method, "PayPal");
    EXPECT_EQ(Preferences::current().getString(prefs::PAYMENT_METHOD), "PayPal");
    EXPECT_FALSE(ui.find(block + "/Winnings").getComponent<scene::Text>()->richText());

    // Markup or any other text from the page changes nothing.
    ui.advance(1);
    choose([&] { browser->sendMessage("<color=red>Wire it to me</color>"); });
    EXPECT_EQ(ui.text(block + "/Winnings"), "Pay me via PayPal");
    ui.frames(2);  // the browser's closing reaches the block in a later frame
    EXPECT_FALSE(ui.isActive(block)) << "nothing new to read: the block goes at once";
    EXPECT_EQ(Preferences::current().getString(prefs::PAYMENT_METHOD), "PayPal");
}

}  // namespace
}  // namespace zorvex::e2e
