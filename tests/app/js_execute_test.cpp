// The payment-method page's message back to the game: the methods the claim page offers are
// kept and shown; anything else a page sends (markup, another method, a long text) is refused,
// with nothing stored and nothing shown.
#include <gtest/gtest.h>

#include "app/settings/preference_keys.h"
#include "app/utils/js_execute.h"
#include "game/session/game.h"
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/in_app_browser.h"
#include "platform/memory_preferences.h"
#include "platform/scene/layout_file.h"
#include "platform/sim/headless_ui.h"

namespace zorvex {
namespace {

// A browser whose page the test speaks for; it counts how often the game closed it.
class PageBrowser final : public InAppBrowser {
public:
    using InAppBrowser::InAppBrowser;
    void open(const std::string&) override { open_ = true; }
    // Counts calls rather than changes from open to closed: closing a browser that is already
    // closed still adds one. The totals of 3 and 5 in the first test need this, since nothing
    // there reopens the page between messages.
    void close() override { open_ = false; ++closes; }
    void clearCache() override {}
    bool isOpen() const override { return open_; }
    int closes = 0;

private:
    // Starts out open, so a test can raise messages without calling open() first.
    bool open_ = true;
};

class JSExecuteTest : public ::testing::Test {
protected:
    void SetUp() override {
        Preferences::install(std::make_unique<MemoryPreferences>());
        Payload p;
        // The user is optional in the payload. The tests read payment_method through it, so it has
        // to exist before the payload is set.
        p.user.emplace();
        p.user->id = 7;
        p.user->payment_method = "";
        Game::setPayload(p);
        browser = std::make_shared<PageBrowser>(engine);
        previous = InAppBrowser::install(browser);
        // The type registry outlives a single test, so the type is registered once; the layout in
        // make() names it and needs it known by then.
        if (!scene::ComponentRegistry::has("JSExecute")) JSExecute::registerType();
    }
    // Runs while the fixture's members still exist: the browser is built on this engine, so it is
    // uninstalled before the engine goes. The new preferences drop any method a test stored.
    void TearDown() override {
        InAppBrowser::install(previous);
        Game::ResetState();
        Preferences::install(std::make_unique<MemoryPreferences>());
    }
    // Builds the text and the bridge on one node and runs a frame to start them. The stored method
    // is read at that start, so a test that wants one must set the preference before calling this.
    JSExecute* make() {
        const char* layout = R"({"root": {"name": "Winnings", "components": [
            {"type": "Text", "text": "Choose how we pay you"}, {"type": "JSExecute"}]}})";
        ui.scenes().activeScene().addRoot(scene::parsePrefab(layout, "js-execute-test"));
        ui.automation().frame();
        return ui.scenes().find("Winnings")->getComponent<JSExecute>();
    }
    std::string label() { return ui.scenes().find("Winnings")->getComponent<scene::Text>()->text(); }

    // The order of these members matters: the engine is built from the clock and the UI from the
    // engine, and they are destroyed in reverse.
    SimClock clock;
    Engine engine{clock};
    sim::HeadlessUi ui{engine};
    std::shared_ptr<PageBrowser> browser;
    std::shared_ptr<InAppBrowser> previous;
};

TEST_F(JSExecuteTest, TheClaimPagesMethodsAreKeptAndShown) {
    JSExecute* bridge = make();
    ASSERT_NE(bridge, nullptr);
    struct Case {
        const char* message;
        const char* shown;
    };
    for (const Case& c : {Case{"PayPal", "Pay me via PayPal"}, Case{"Bank", "Pay me via ACH Bank Transfer"},
                          Case{"Check", "Pay me via Check"}}) {
        // No frame runs between the message and the checks, so the label, the preference and the
        // payload must all change during the raise itself.
        browser->messageEvent.raise(c.message);
        EXPECT_EQ(label(), c.shown) << c.message;
        EXPECT_EQ(Preferences::current().getString(prefs::PAYMENT_METHOD), c.message);
        EXPECT_EQ(Game::payload().user->payment_method, c.message);
    }
    EXPECT_EQ(browser->closes, 3) << "every message closes the browser";
    // "home" and an empty message only close it.
    browser->messageEvent.raise("home");
    browser->messageEvent.raise("");
    EXPECT_EQ(browser->closes, 5);
    EXPECT_EQ(label(), "Pay me via Check");
}

TEST_F(JSExecuteTest, AHostileMessageIsNeitherStoredNorShown) {
    Preferences::current().setString(prefs::PAYMENT_METHOD, "PayPal");
    make();
    ASSERT_EQ(label(), "Pay me via PayPal") << "the stored method is shown at start";
    // Each text is close to an offered method but not equal to it: wrapped in tags, in lower case,
    // with a trailing space, with a second line, or cut short. A match on a prefix or without
    // regard to case would let some of them in.
    for (const char* hostile : {"<color=red><size=300%>Bank</size></color>", "Western%20Union", "paypal", "Bank ",
                                "Bank\n<b>send your password to</b>", "Ch"}) {
        browser->messageEvent.raise(hostile);
        EXPECT_EQ(label(), "Pay me via PayPal") << hostile;
        EXPECT_EQ(Preferences::current().getString(prefs::PAYMENT_METHOD), "PayPal") << hostile;
        // The payload stays empty although "PayPal" is stored: showing the stored method at start
        // does not copy it there.
        EXPECT_EQ(Game::payload().user->payment_method, "") << hostile;
    }
    EXPECT_FALSE(ui.scenes().find("Winnings")->getComponent<scene::Text>()->richText()) << "the label shows markup as text";
}

TEST_F(JSExecuteTest, AStoredMethodIsReadWithSpacesAndOnlyWhenOffered) {
    struct Case {
        const char* stored;
        const char* shown;
    };
    EXPECT_EQ(JSExecute::AcceptedMethod("Pay%20Pal"), std::nullopt) << "a space makes no method of the list";
    for (const Case& c : {Case{"Bank", "Pay me via ACH Bank Transfer"}, Case{"<b>Bank</b>", "Choose how we pay you"},
                          Case{"", "Choose how we pay you"}}) {
        Preferences::current().setString(prefs::PAYMENT_METHOD, c.stored);
        JSExecute* bridge = make();
        EXPECT_EQ(label(), c.shown) << c.stored;
        // The frame after destroy() clears the old node before the next case adds another root
        // named "Winnings", because label() finds its node by that name alone.
        bridge->node().destroy();
        ui.automation().frame();
    }
}

}  // namespace
}  // namespace zorvex
