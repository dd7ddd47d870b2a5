// The headless in-app browser on the reference server's claim page, as the game opens it after
// a win: the key in the address is traded for a session, the form is sent, the page's message
// reaches the game.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/utils/kelvo_utils.h"
#include "platform/clock.h"
#include "platform/curl/curl_http.h"
#include "platform/engine.h"
#include "platform/in_app_browser.h"
#include "platform/sim/browser/headless_browser.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/server/server_fixture.h"

namespace zorvex {
namespace {

// The headless browser on the reference server's claim page, as the game opens it after a win.
class HeadlessBrowserTest : public server::testing::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        http_->setFrameWait(5);
        previous_ = HttpClient::install(http_);
        closedToken_ = browser_.closedEvent.subscribe([this] { ++closed_; });
        messageToken_ = browser_.messageEvent.subscribe([this](const std::string& m) { messages_.push_back(m); });
    }
    void TearDown() override {
        HttpClient::install(previous_);
        http_.reset();  // closes its kept-alive connections, so the server stops at once
        ServerTest::TearDown();
    }

    // A won round of a new player: the player's key and the game id.
    std::pair<std::string, std::int64_t> winner(const std::string& name) {
        const std::string key = signUp(name);
        const json g = game({{"action", "newgame"}, {"user_key", key}}).doc();
        const auto id = static_cast<std::int64_t>(g.getObject("data").getNumber("gameId"));
        server_->storage().write(
            [&](server::StoreTx& tx) { tx.exec("UPDATE games SET state = 'W', jackpot = 1 WHERE id = ?", {id}); });
        return {key, id};
    }
    std::string claimAddress(const std::string& key, std::int64_t id) const {
        return server_->baseUrl() + "user/?key=" + key + "&action=payment_update&type=win&game_id=" + std::to_string(id);
    }
    void settle() {
        engine_.tick(1 / 60.);
        ASSERT_TRUE(engine_.runUntil([&] { return !browser_.loading(); }, 60.0));
        engine_.tick(1 / 60.);  // notifications come a frame later
    }

    SimClock clock_{};
    Engine engine_{clock_};
    std::shared_ptr<CurlHttp> http_ = std::make_shared<CurlHttp>(engine_);
    std::shared_ptr<HttpClient> previous_;
    sim::HeadlessBrowser browser_{engine_};
    int closed_ = 0;
    std::vector<std::string> messages_;
    EventToken closedToken_, messageToken_;
};

TEST_F(HeadlessBrowserTest, ClaimsThePrizeAndDeliversThePagesMessage) {
    const auto [key, id] = winner("winner");
    browser_.open(claimAddress(key, id));
    EXPECT_TRUE(browser_.isOpen());
    settle();
    const auto& page = browser_.page();
    EXPECT_EQ(page.status, 200) << page.body;
    EXPECT_NE(page.body.find("Claim your prize"), std::string::npos) << page.body;
    EXPECT_EQ(page.url.find(key), std::string::npos) << "the key left the address: " << page.url;
    EXPECT_EQ(page.body.find(key), std::string::npos);
    EXPECT_EQ(browser_.cookieCount(), 1u);
    EXPECT_TRUE(messages_.empty());

    ASSERT_TRUE(browser_.submitForm({{"paypal_email", "w@example.com"}, {"first_name", "Wyn"}, {"last_name", "Ner"}}));
    settle();
    EXPECT_EQ(browser_.page().status, 200) << browser_.page().body;
    EXPECT_NE(browser_.page().body.find("was received"), std::string::npos) << browser_.page().body;
    EXPECT_EQ(messages_, std::vector<std::string>{"PayPal"});
    EXPECT_EQ(userinfo(key).getString("payment_method"), "PayPal");
    EXPECT_EQ(userinfo(key).getString("paypal_email_address"), "w@example.com");

    // Closing is told once, and never inside the call.
    browser_.close();
    browser_.close();
    EXPECT_FALSE(browser_.isOpen());
    EXPECT_EQ(closed_, 0);
    engine_.tick(1 / 60.);
    EXPECT_EQ(closed_, 1);
    EXPECT_EQ(browser_.opened(), std::vector<std::string>{claimAddress(key, id)});
}

TEST_F(HeadlessBrowserTest, NoSessionNoClaim) {
    const auto [key, id] = winner("winner");
    const auto [otherKey, otherId] = winner("other");
    // Another player's key opens neither a page nor a session.
    browser_.open(claimAddress(otherKey, id));
    settle();
    EXPECT_EQ(browser_.page().status, 403);
    EXPECT_FALSE(browser_.submitForm());
    EXPECT_EQ(browser_.cookieCount(), 0u);

    // A session opened and then forgotten (the cache cleared) no longer opens the page.
    browser_.open(claimAddress(key, id));
    settle();
    ASSERT_EQ(browser_.page().status, 200);
    const std::string withoutKey = browser_.page().url;
    browser_.clearCache();
    browser_.open(withoutKey);
    settle();
    EXPECT_EQ(browser_.page().status, 403);
    EXPECT_EQ(userinfo(key).getString("payment_method"), "");
    (void)otherId;
}

// Headless play gets the headless browser: a page the game opens is loaded from its server.
TEST(GameBrowser, HeadlessPlayOpensPagesInTheHeadlessBrowser) {
    e2e::DataFolder data;
    auto app = e2e::StartGame(data);
    ASSERT_TRUE(app);
    sim::HeadlessBrowser* browser = app->headlessBrowser();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(&InAppBrowser::current(), browser);
    KelvoUtils::OpenWeb(app->serverUrl() + "help.php");
    EXPECT_TRUE(app->engine().runUntil([&] { return !browser->loading() && browser->page().status != 0; }, 30.0));
    EXPECT_EQ(browser->page().status, 200);
    EXPECT_NE(browser->page().body.find("Questions &amp; Support"), std::string::npos);
    app.reset();
    EXPECT_NE(&InAppBrowser::current(), browser) << "the game's browser goes with the game";
}

}  // namespace
}  // namespace zorvex
