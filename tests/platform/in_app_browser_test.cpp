/*
 * Checks how web pages opened from the game are handled, from the address to the closing of the
 * page. The first tests feed text to pure helpers: hiding key values in an address, reading the
 * first form or message out of HTML, and resolving links against a base address. The later ones
 * open pages through a browser object, advance the engine by frames and count its closed events.
 * Those events must come once for each open, even where no page could be shown.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/in_app_browser.h"
#include "platform/scene/components.h"
#include "platform/scene/layout_file.h"
#include "platform/sdl/system_browser.h"
#include "platform/sim/browser/headless_browser.h"
#include "platform/sim/headless_ui.h"

namespace zorvex {
namespace {

// A value is hidden up to the next & or #, for each parameter of the query named exactly key. So
// monkey and user_key stay, as do a key= in the path or after the #, and an empty value gets no
// stars.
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

// The commented-out form and the second form are passed over, and entities are decoded in
// attributes and text. An unchecked box sends nothing, while a checked one without a value sends
// "on". A select without a selected option sends its first, and an option without a value sends
// its text. Buttons are left out.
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
    // The message is taken from a script element that has the attribute, so the first script is
    // skipped here and the same attribute on a paragraph below does not count.
    EXPECT_EQ(sim::pageMessage("<script>x</script><script data-message=\"Bank &amp; co\">"), "Bank & co");
    EXPECT_FALSE(sim::pageMessage("<p data-message=\"x\"></p>"));
}

// An absolute link replaces everything. One starting with / keeps scheme, host and port; one
// starting with ? also keeps the path and swaps the query; a bare name replaces the part after the
// last slash, index.php here.
TEST(ResolveUrl, AbsoluteHostRelativeAndRelative) {
    const std::string base = "http://127.0.0.1:80/user/index.php?key=1";
    EXPECT_EQ(sim::resolveUrl(base, "https://other/x"), "https://other/x");
    EXPECT_EQ(sim::resolveUrl(base, "/actions/claim.php"), "http://127.0.0.1:80/actions/claim.php");
    EXPECT_EQ(sim::resolveUrl(base, "?game_id=2"), "http://127.0.0.1:80/user/index.php?game_id=2");
    EXPECT_EQ(sim::resolveUrl(base, "thanks.php"), "http://127.0.0.1:80/user/thanks.php");
}

// The desktop's browser: the page goes to the system browser, the game shows a Done bar.
TEST(SystemBrowser, DoneBarClosesTheBrowser) {
    // The full path lets the bar's layout load whatever directory the test is started from. The
    // root is shared by the whole process, so the last line sets it back.
    scene::Resources::setRoot(std::string(ZORVEX_SOURCE_DIR) + "/assets");
    SimClock clock;
    Engine engine(clock);
    sim::HeadlessUi ui(engine);
    std::vector<std::string> opened;
    bool refuse = false;
    {
        // The callback stands in for the system's opener: it records the address and returns
        // whether it could be opened, which the refuse flag turns into a failure later on.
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
    // The installed browser is shared by the whole process, so the previous one is kept and put
    // back at the end for the tests that follow.
    auto previous = InAppBrowser::install(nullptr);
    int closed = 0;
    EventToken t = InAppBrowser::current().closedEvent.subscribe([&] { ++closed; });
    InAppBrowser::current().open("http://127.0.0.1:1/user/?key=k");
    // The event does not fire inside open() but during the ticks below, so a caller can finish its
    // own work before it hears that the page closed.
    EXPECT_EQ(closed, 0);
    engine.tick(1 / 60.);
    engine.tick(1 / 60.);
    EXPECT_EQ(closed, 1);
    InAppBrowser::install(previous);
}

}  // namespace
}  // namespace zorvex
