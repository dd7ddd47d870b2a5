/*
 * Checks that escape() turns the five markup characters into entities and that page() escapes its
 * title but inserts the body as given, so values placed in a body need escaping beforehand.
 */
#include <gtest/gtest.h>

#include "server/web/html.h"

namespace zorvex::server::web {
namespace {

TEST(WebHtml, EscapesEveryMarkupCharacter) {
    EXPECT_EQ(escape(R"(<script>alert("x" & 'y')</script>)"),
              "&lt;script&gt;alert(&quot;x&quot; &amp; &#39;y&#39;)&lt;/script&gt;");
    EXPECT_EQ(escape("plain text 123"), "plain text 123");
}

TEST(WebHtml, PageTitleIsEscaped) {
    const std::string html = page("<b>Prize</b>", "<p>body</p>");
    EXPECT_NE(html.find("<title>&lt;b&gt;Prize&lt;/b&gt;</title>"), std::string::npos);
    // The raw title may appear nowhere on the page, not only outside the title element.
    EXPECT_EQ(html.find("<b>Prize</b>"), std::string::npos);
    EXPECT_NE(html.find("<p>body</p>"), std::string::npos);
}

}  // namespace
}  // namespace zorvex::server::web
