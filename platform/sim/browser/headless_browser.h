#pragma once
// The in-app browser of headless play and tests: it loads pages over the game's HTTP client like
// a browser without scripts. It follows redirects (up to 5), keeps the cookies the pages set
// (per host and path, for as long as the browser lives or until clearCache), can fill in and
// send a page's form, and delivers the message a page sends the game: a page that posts one when
// it loads names it in the data-message attribute of its script element, and tests can send
// one with sendMessage(). Every address opened is recorded.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/http.h"
#include "platform/in_app_browser.h"
#include "platform/routine.h"

namespace zorvex::sim {

// A form of a page as a browser would send it.
struct HtmlForm {
    std::string action;                // as written in the page (may be relative)
    bool post = false;                 // method="post"
    std::vector<HttpField> fields;     // named controls with their current values, in order
};

// The first form of an HTML page, if any. Hidden and text inputs, checked boxes, selects (the
// selected option, else the first) and text areas count; buttons do not. Entities are decoded.
std::optional<HtmlForm> firstForm(std::string_view html);
// The message a page posts when it loads (its script's data-message), if any.
std::optional<std::string> pageMessage(std::string_view html);
// `reference` resolved against the page address `base` (absolute, host-relative or relative).
std::string resolveUrl(const std::string& base, const std::string& reference);

class HeadlessBrowser final : public InAppBrowser {
public:
    struct Page {
        std::string url;    // after redirects
        long status = 0;    // 0: no answer
        std::string body;
        std::string error;  // the transport's or the status's failure, empty on success
    };

    explicit HeadlessBrowser(Engine& engine);
    ~HeadlessBrowser() override;

    void open(const std::string& url) override;
    void close() override;
    void clearCache() override;
    bool isOpen() const override { return open_; }

    // The page shown (empty until the first one arrived) and whether one is on its way.
    const Page& page() const { return page_; }
    bool loading() const;
    // Every address open() was given, in order.
    const std::vector<std::string>& opened() const { return opened_; }

    // Sends the shown page's first form with its values, `changes` replacing a field's value or
    // adding the field; the answer becomes the page. False (nothing sent) without an open page
    // with a form.
    bool submitForm(const std::vector<HttpField>& changes = {});
    // The page sends `message` to the game (messageEvent, from the next frame on).
    void sendMessage(std::string message);

    std::size_t cookieCount() const { return cookies_.size(); }

private:
    struct Cookie {
        std::string host, path, name, value;
    };
    Routine load(HttpRequest request);
    void keepCookies(const std::string& url, const HttpResponse& answer);
    std::string cookieHeader(const std::string& url) const;

    bool open_ = false;
    Page page_;
    std::vector<std::string> opened_;
    std::vector<Cookie> cookies_;
    RoutineOwner routines_;
    RoutineId current_ = 0;
};

}  // namespace zorvex::sim
