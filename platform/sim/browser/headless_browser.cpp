/*
 * Loads pages over HTTP without running scripts, parsing just enough HTML to find a form and a
 * script's message. open and submitForm both stop the load under way and start the load coroutine,
 * which sends the request, keeps cookies, follows redirects and at last replaces page_. submitForm
 * works on page_, so a page has to arrive before its form can be sent. The cookie list is shared
 * by successive loads and survives close.
 */
#include "platform/sim/browser/headless_browser.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/log.h"

namespace zorvex::sim {
namespace {

// With hops counted from 0, five redirects are followed and the sixth redirect answer in a row
// ends the load with an error.
constexpr int kMaxRedirects = 5;

// tolower is undefined for negative values other than EOF, hence the cast: bytes of UTF-8 text are
// negative where char is signed.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Works in a single pass and never rescans its output, so "&amp;lt;" becomes "&lt;" and not "<".
// Entities outside the table are copied through unchanged.
std::string decodeEntities(std::string_view s) {
    static const std::pair<std::string_view, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&#x27;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        bool replaced = false;
        if (s[i] == '&') {
            for (const auto& [name, c] : entities) {
                if (s.substr(i, name.size()) == name) {
                    out.push_back(c);
                    i += name.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out.push_back(s[i++]);
    }
    return out;
}

// One tag of a page: its lower-case name ("/form" for a closing tag) and attributes.
struct Tag {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::size_t end = 0;  // just past the ">"

    // The first attribute wins when a tag repeats a name, and `attr` must be lower case because
    // names are stored that way. An attribute without a value gives an empty string rather than
    // nullopt, which is how a bare `checked` is noticed.
    std::optional<std::string> attribute(std::string_view attr) const {
        for (const auto& [n, v] : attributes)
            if (n == attr) return v;
        return std::nullopt;
    }
};

// The next tag at or after `from`, or nullopt.
std::optional<Tag> nextTag(std::string_view html, std::size_t from) {
    // Each turn tries one "<". One that no tag name follows, as in "a < b" or "<!DOCTYPE", is
    // passed over and the search goes on behind it.
    for (std::size_t at = html.find('<', from); at != std::string_view::npos; at = html.find('<', at + 1)) {
        // Comments are skipped whole so that tags inside them are not reported; an unclosed one
        // hides the rest of the page.
        if (html.substr(at, 4) == "<!--") {
            const std::size_t close = html.find("-->", at);
            if (close == std::string_view::npos) return std::nullopt;
            at = close;
            continue;
        }
        std::size_t i = at + 1;
        const bool closing = i < html.size() && html[i] == '/';
        if (closing) ++i;
        const std::size_t nameStart = i;
        while (i < html.size() && (std::isalnum(static_cast<unsigned char>(html[i])) != 0)) ++i;
        if (i == nameStart) continue;
        Tag tag;
        tag.name = (closing ? "/" : "") + lower(html.substr(nameStart, i - nameStart));
        // Reads attributes up to the ">". A slash between them counts as a space, so "<input/>"
        // ends like "<input>". Text that runs out inside a tag gives nullopt, not a half-read tag.
        for (;;) {
            while (i < html.size() && (std::isspace(static_cast<unsigned char>(html[i])) != 0 || html[i] == '/')) ++i;
            if (i >= html.size()) return std::nullopt;
            if (html[i] == '>') break;
            const std::size_t an = i;
            while (i < html.size() && html[i] != '=' && html[i] != '>' && std::isspace(static_cast<unsigned char>(html[i])) == 0) ++i;
            // The name is empty when a stray "=" stands here; the value branch then steps past it,
            // so the loop still advances.
            std::string name = lower(html.substr(an, i - an));
            std::string value;
            if (i < html.size() && html[i] == '=') {
                ++i;
                // Only the matching quote ends a quoted value, which may therefore hold spaces and
                // ">"; an unquoted value stops at either.
                if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                    const char quote = html[i++];
                    const std::size_t close = html.find(quote, i);
                    if (close == std::string_view::npos) return std::nullopt;
                    value = decodeEntities(html.substr(i, close - i));
                    i = close + 1;
                } else {
                    const std::size_t vs = i;
                    while (i < html.size() && html[i] != '>' && std::isspace(static_cast<unsigned char>(html[i])) == 0) ++i;
                    value = decodeEntities(html.substr(vs, i - vs));
                }
            }
            tag.attributes.emplace_back(std::move(name), std::move(value));
        }
        tag.end = i + 1;
        return tag;
    }
    return std::nullopt;
}

struct Url {
    std::string origin;  // "http://host:port"
    std::string host;    // "host:port"
    std::string path;    // "/user/" (no query)
};

Url splitUrl(const std::string& url) {
    Url u;
    const std::size_t scheme = url.find("://");
    const std::size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t pathStart = url.find_first_of("/?#", hostStart);
    u.origin = url.substr(0, pathStart);
    u.host = lower(url.substr(hostStart, pathStart == std::string::npos ? std::string::npos : pathStart - hostStart));
    // A host followed by a query, a fragment or nothing has the root path, so the path always
    // starts with a slash.
    if (pathStart == std::string::npos || url[pathStart] != '/') {
        u.path = "/";
    } else {
        const std::size_t q = url.find_first_of("?#", pathStart);
        u.path = url.substr(pathStart, q == std::string::npos ? std::string::npos : q - pathStart);
    }
    return u;
}

}  // namespace

// Scans forward once: first to the opening form tag, then over the tags up to "/form" or the end
// of the page, so an unclosed form still yields its fields. Inputs, text areas and selects without
// a name are left out.
std::optional<HtmlForm> firstForm(std::string_view html) {
    std::size_t at = 0;
    std::optional<Tag> tag;
    while ((tag = nextTag(html, at)) && tag->name != "form") at = tag->end;
    if (!tag) return std::nullopt;
    HtmlForm form;
    // A missing action becomes empty, which resolveUrl later turns into the page's own address.
    form.action = tag->attribute("action").value_or("");
    form.post = lower(tag->attribute("method").value_or("get")) == "post";
    at = tag->end;
    // The select being read: its name, whether an option was chosen, its first option's value.
    std::optional<std::string> select;
    bool chosen = false;
    std::optional<std::string> firstOption;
    while ((tag = nextTag(html, at))) {
        at = tag->end;
        const std::string& n = tag->name;
        if (n == "/form") break;
        const auto name = tag->attribute("name");
        if (n == "input" && name) {
            const std::string type = lower(tag->attribute("type").value_or("text"));
            if (type == "submit" || type == "button" || type == "reset" || type == "image" || type == "file") continue;
            if ((type == "checkbox" || type == "radio") && !tag->attribute("checked")) continue;
            // A checked box without a value sends "on"; the other types fall back to an empty
            // text.
            form.fields.push_back({*name, tag->attribute("value").value_or(type == "checkbox" ? "on" : "")});
        } else if (n == "textarea" && name) {
            const std::size_t close = html.find("</textarea", at);
            form.fields.push_back({*name, decodeEntities(html.substr(at, close == std::string_view::npos ? 0 : close - at))});
        } else if (n == "select" && name) {
            select = *name;
            chosen = false;
            firstOption.reset();
        } else if (n == "option" && select) {
            // An option without a value attribute sends its text.
            std::string value;
            if (auto v = tag->attribute("value")) {
                value = *v;
            } else {
                const std::size_t close = html.find('<', at);
                value = decodeEntities(html.substr(at, close == std::string_view::npos ? 0 : close - at));
            }
            // Kept for the closing tag, as only there is it known that no option was selected.
            if (!firstOption) firstOption = value;
            if (tag->attribute("selected") && !chosen) {
                form.fields.push_back({*select, value});
                chosen = true;
            }
        } else if (n == "/select" && select) {
            // A select without any option adds no field.
            if (!chosen && firstOption) form.fields.push_back({*select, *firstOption});
            select.reset();
        }
    }
    return form;
}

// Scripts without the attribute are passed over; the first one that has it decides, even with an
// empty value.
std::optional<std::string> pageMessage(std::string_view html) {
    std::size_t at = 0;
    while (auto tag = nextTag(html, at)) {
        at = tag->end;
        if (tag->name == "script") {
            if (auto m = tag->attribute("data-message")) return m;
        }
    }
    return std::nullopt;
}

std::string resolveUrl(const std::string& base, const std::string& reference) {
    if (reference.find("://") != std::string::npos) return reference;
    const Url b = splitUrl(base);
    if (reference.empty()) return base;
    // Has to come before the test for a single slash, which would match too and keep the old host.
    if (reference.rfind("//", 0) == 0) return base.substr(0, base.find("://") + 1) + reference;
    if (reference.front() == '/') return b.origin + reference;
    if (reference.front() == '?') return b.origin + b.path + reference;
    return b.origin + b.path.substr(0, b.path.rfind('/') + 1) + reference;
}

HeadlessBrowser::HeadlessBrowser(Engine& engine) : InAppBrowser(engine), routines_(engine) {}

HeadlessBrowser::~HeadlessBrowser() = default;

bool HeadlessBrowser::loading() const { return current_ != 0 && routines_.isRunning(current_); }

void HeadlessBrowser::open(const std::string& url) {
    opened_.push_back(url);
    open_ = true;
    // Stopping first keeps an earlier, slower load from replacing the page asked for now. The old
    // page stays in page_ until the new answer is in.
    routines_.stopAll();
    current_ = routines_.start(load(HttpRequest::get(url)));
}

void HeadlessBrowser::close() {
    // A second close returns here, so closedEvent is raised once for each time the browser was
    // open.
    if (!open_) return;
    open_ = false;
    routines_.stopAll();
    current_ = 0;
    later([this] { closedEvent.raise(); });
}

void HeadlessBrowser::clearCache() {
    cookies_.clear();
}

bool HeadlessBrowser::submitForm(const std::vector<HttpField>& changes) {
    // During a load page_ still holds the previous page, whose form must not be sent by mistake.
    if (!open_ || loading()) return false;
    auto form = firstForm(page_.body);
    if (!form) return false;
    for (const HttpField& change : changes) {
        // A change goes to the first field of its name; a name the form did not yield, such as an
        // unchecked box, is appended.
        auto it = std::find_if(form->fields.begin(), form->fields.end(),
                               [&](const HttpField& f) { return f.name == change.name; });
        if (it != form->fields.end()) it->value = change.value;
        else form->fields.push_back(change);
    }
    const std::string target = resolveUrl(page_.url, form->action);
    HttpRequest request;
    if (form->post) {
        request = HttpRequest::post(target, std::move(form->fields));
    } else {
        std::string query;
        for (const HttpField& f : form->fields) query += (query.empty() ? "?" : "&") + urlEncode(f.name) + "=" + urlEncode(f.value);
        // A GET form's fields replace the query of its action: "/find?old=1" with the field q=a is
        // sent as "/find?q=a".
        request = HttpRequest::get(target.substr(0, target.find('?')) + query);
    }
    routines_.stopAll();
    current_ = routines_.start(load(std::move(request)));
    return true;
}

void HeadlessBrowser::sendMessage(std::string message) {
    if (!open_) return;
    later([this, message = std::move(message)] { messageEvent.raise(message); });
}

// Takes the request by value because the coroutine needs it after suspending. Each turn of the
// loop is one hop, and page_ changes only at the last one, so the redirects in between are not
// visible from outside.
Routine HeadlessBrowser::load(HttpRequest request) {
    for (int hop = 0;; ++hop) {
        // A 307 or 308 carries the old request over, so its headers are dropped and the Cookie
        // header is built anew for the new address.
        request.headers.clear();
        if (std::string cookie = cookieHeader(request.url); !cookie.empty()) request.headers.push_back({"Cookie", cookie});
        const std::string url = request.url;
        HttpResponse answer = co_await HttpClient::current().send(request);
        // Redirect answers set cookies too; keeping them here lets the next hop send them if host
        // and path match.
        keepCookies(url, answer);
        const std::string location = answer.header("Location");
        // A 3xx answer without a Location is not followed and becomes the page itself.
        if (answer.status >= 300 && answer.status < 400 && !location.empty()) {
            if (hop >= kMaxRedirects) {
                page_ = Page{url, answer.status, answer.body, "too many redirects"};
                Log::warning("browser: too many redirects at " + maskUserKey(url));
                break;
            }
            // 301 to 303 turn a POST into a GET, as browsers do; 307 and 308 keep the request.
            HttpRequest next = answer.status == 307 || answer.status == 308 ? request : HttpRequest::get("");
            // A relative Location is resolved against the address that sent it, not the one first
            // opened.
            next.url = resolveUrl(url, location);
            request = std::move(next);
            continue;
        }
        page_ = Page{url, answer.status, std::move(answer.body), answer.error};
        if (!page_.error.empty()) Log::warning("browser: " + maskUserKey(url) + ": " + page_.error);
        if (auto message = pageMessage(page_.body)) sendMessage(*message);
        break;
    }
    // Both ways out of the loop lead here, so a failed load also ends the loading state.
    current_ = 0;
}

// Splits each Set-Cookie header at its semicolons: the first part is the cookie's name and value,
// the rest are attributes, of which Path and Max-Age have an effect.
void HeadlessBrowser::keepCookies(const std::string& url, const HttpResponse& answer) {
    const Url u = splitUrl(url);
    for (const std::string& header : answer.headerValues("Set-Cookie")) {
        Cookie c;
        c.host = u.host;
        // Without a Path attribute the cookie belongs to the page's directory: "/user/login" gives
        // "/user/".
        c.path = u.path.substr(0, u.path.rfind('/') + 1);
        bool remove = false;
        std::string_view rest = header;
        bool first = true;
        while (!rest.empty()) {
            const std::size_t semi = rest.find(';');
            std::string_view part = rest.substr(0, semi);
            rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
            while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
            while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
            const std::size_t eq = part.find('=');
            const std::string name(part.substr(0, eq));
            const std::string value(eq == std::string_view::npos ? std::string_view{} : part.substr(eq + 1));
            if (first) {
                c.name = name;
                c.value = value;
                first = false;
            } else if (lower(name) == "path" && !value.empty()) {
                c.path = value;
            } else if (lower(name) == "max-age" && !value.empty() && (value[0] == '-' || value == "0")) {
                // Zero or a negative age deletes the cookie; a positive one is not tracked, and
                // the cookie stays until it is replaced or cleared.
                remove = true;
            }
        }
        if (c.name.empty()) continue;
        // Host, path and name identify a cookie. Erasing the old entry first makes a new value
        // replace it, and makes a removal leave nothing behind.
        std::erase_if(cookies_, [&](const Cookie& k) { return k.host == c.host && k.path == c.path && k.name == c.name; });
        if (!remove) cookies_.push_back(std::move(c));
    }
}

std::string HeadlessBrowser::cookieHeader(const std::string& url) const {
    const Url u = splitUrl(url);
    std::string header;
    for (const Cookie& c : cookies_) {
        // The path is matched as a prefix, so a cookie for "/user/" goes to "/user/list" but not
        // to "/shop/". The host includes the port.
        if (c.host != u.host || u.path.rfind(c.path, 0) != 0) continue;
        if (!header.empty()) header += "; ";
        header += c.name + "=" + c.value;
    }
    return header;
}

}  // namespace zorvex::sim
