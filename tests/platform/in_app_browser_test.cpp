#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/curl/curl_http.h"
#include "platform/engine.h"
#include "platform/in_app_browser.h"
#include "platform/scene/components.h"
#include "platform/scene/layout_file.h"
#include "platform/sdl/system_browser.h"
#include "platform/sim/browser/headless_browser.h"
#include "platform/sim/headless_ui.h"
#include "tests/server/server_fixture.h"

namespace zorvex {
namespace {

TEST(MaskUserKey, HidesEveryKeyValueAndNothingElse) {
    const std::pair<std::string, std::string> cases[] = {
        {"http://h/user/?key=0123abcd&action=payment_update&game_id=7",
         "http://h/user/?key=****&action=payment_update&game_id=7"},
        {"http://h/user/?game_id=7&key=0123abcd", "http://h/user/?game_id=7&key=****"},
        {"http://h/user/?key=a&x=1&key=b#key=c", "http://h/user/?key=****&x=1&key=****#key=c"},
        {"http://h/user/?monkey=1&user_key=2", "http://h/user/?monkey=1&user_key=2"},
        {"http://h/key=1", "http://h/key=1"},
        {"http://h/?key=", "http://h/?key="},
    };
    for (const auto& [url, masked] : cases) EXPECT_EQ(maskUserKey(url), masked) << url;
}

TEST(HtmlForm, ReadsTheControlsABrowserWouldSend) {
    const std::string page =
        "<p>x</p><!-- <form action=\"wrong\"> --><form method=\"POST\" action=\"/actions/claim.php?a=1&amp;b=2\">"
        "<input type=\"hidden\" name=\"action\" value=\"payment_update\">"
        "<input name=\"note\" value=\"&lt;hi&gt; &quot;you&quot;\">"
        "<input type=checkbox name=off><input type=\"checkbox\" name=\"on\" checked>"
        "<select name=\"plain\"><option value=\"a\">A</option><option value=\"b\">B</option></select>"
        "<select name=\"chosen\"><option>x</option><option selected>y</option></select>"
        "<textarea name=\"text\">two&amp;lines</textarea>"
        "<button type=\"submit\" name=\"go\">Go</button><input type=\"submit\" name=\"send\" value=\"Send\">"
        "</form><form action=\"second\"><input name=\"later\"></form>";
    const auto form = sim::firstForm(page);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->post);
    EXPECT_EQ(form->action, "/actions/claim.php?a=1&b=2");
    std::vector<std::string> sent;
    for (const auto& f : form->fields) sent.push_back(f.name + "=" + f.value);
    EXPECT_EQ(sent, (std::vector<std::string>{"action=payment_update", "note=<hi> \"you\"", "on=on", "plain=a",
                                              "chosen=y", "text=two&lines"}));
    EXPECT_FALSE(sim::firstForm("<p>no form</p>"));
    EXPECT_EQ(sim::pageMessage("<script>x</script><script data-message=\"Bank &amp; co\">"), "Bank & co");
    EXPECT_FALSE(sim::pageMessage("<p data-message=\"x\"></p>"));
}

TEST(ResolveUrl, AbsoluteHostRelativeAndRelative) {
    const std::string base = "http://127.0.0.1:80/user/index.php?key=1";
    EXPECT_EQ(sim::resolveUrl(base, "https://other/x"), "https://other/x");
    EXPECT_EQ(sim::resolveUrl(base, "/actions/claim.php"), "http://127.0.0.1:80/actions/claim.php");
    EXPECT_EQ(sim::resolveUrl(base, "?game_id=2"), "http://127.0.0.1:80/user/index.php?game_id=2");
    EXPECT_EQ(sim::resolveUrl(base, "thanks.php"), "http://127.0.0.1:80/user/thanks.php");
}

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

// The desktop's browser: the page goes to the system browser, the game shows a Done bar.
TEST(SystemBrowser, DoneBarClosesTheBrowser) {
    scene::Resources::setRoot(std::string(ZORVEX_SOURCE_DIR) + "/assets");
    SimClock clock;
    Engine engine(clock);
    sim::HeadlessUi ui(engine);
    std::vector<std::string> opened;
    bool refuse = false;
    {
        sdl::SystemBrowser browser(engine, ui.scenes(), [&](const std::string& url) {
            opened.push_back(url);
            return !refuse;
        });
        int closed = 0;
        EventToken t = browser.closedEvent.subscribe([&] { ++closed; });
        browser.open("http://127.0.0.1:1/user/?key=k&game_id=1");
        ui.automation().frames(2);
        ASSERT_TRUE(browser.isOpen());
        EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1:1/user/?key=k&game_id=1"});
        EXPECT_EQ(closed, 0);
        ASSERT_TRUE(ui.automation().tap("InAppBrowser/BrowserBar/Bar/Done")) << ui.automation().lastError();
        ui.automation().frames(2);
        EXPECT_EQ(closed, 1);
        EXPECT_FALSE(browser.isOpen());
        EXPECT_EQ(ui.scenes().find("InAppBrowser"), nullptr);

        // An address the system cannot open shows no bar and closes at once.
        refuse = true;
        browser.open("http://127.0.0.1:1/help.php");
        ui.automation().frames(2);
        EXPECT_FALSE(browser.isOpen());
        EXPECT_EQ(closed, 2);
    }
    scene::Resources::setRoot("assets");
}

TEST(InAppBrowser, WithoutOneInstalledAPageClosesAtOnce) {
    SimClock clock;
    Engine engine(clock);
    auto previous = InAppBrowser::install(nullptr);
    int closed = 0;
    EventToken t = InAppBrowser::current().closedEvent.subscribe([&] { ++closed; });
    InAppBrowser::current().open("http://127.0.0.1:1/user/?key=k");
    EXPECT_EQ(closed, 0);
    engine.tick(1 / 60.);
    engine.tick(1 / 60.);
    EXPECT_EQ(closed, 1);
    InAppBrowser::install(previous);
}

}  // namespace
}  // namespace zorvex
