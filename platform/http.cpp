/*
 * Builds requests, searches the headers of an answer and encodes form fields, and hands out the
 * process-wide client through a service slot. A caller fills a request with one of the factories
 * and gives it to the current client; until one is installed, that client fails the send.
 * encodeForm() joins pairs that urlEncode() has escaped, so separators inside a name or value
 * cannot split a field.
 */
#include "platform/http.h"

#include "platform/service_slot.h"

namespace zorvex {
namespace {

// Answers every request at once with a failure: the state before the application installs
// its real client (and the fallback when one is uninstalled).
class NoHttpClient final : public HttpClient {
public:
    OutsideWait<HttpResponse> send(HttpRequest) override {
        auto [wait, completer] = makeOutsideWait<HttpResponse>();
        // Completed before it is returned, so the caller awaits a wait that already has its
        // answer; the non-empty error makes ok() false.
        completer.complete(HttpResponse{0, "no HTTP client installed", {}});
        return std::move(wait);
    }
    std::size_t activeTransfers() const override { return 0; }
};

using Slot = ServiceSlot<HttpClient, NoHttpClient>;

}  // namespace

HttpRequest HttpRequest::get(std::string url) {
    HttpRequest r;
    r.method = HttpMethod::Get;
    r.url = std::move(url);
    return r;
}

HttpRequest HttpRequest::post(std::string url, std::vector<HttpField> form) {
    HttpRequest r;
    r.method = HttpMethod::Post;
    r.url = std::move(url);
    r.form = std::move(form);
    return r;
}

HttpRequest HttpRequest::upload(std::string url, std::vector<HttpPart> parts) {
    HttpRequest r;
    r.method = HttpMethod::Post;
    r.url = std::move(url);
    r.multipart = std::move(parts);
    return r;
}

namespace {
// Folds ASCII letters only, whatever the locale: "Set-Cookie" matches "set-cookie", and other
// bytes must be equal.
bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}
}  // namespace

std::vector<std::string> HttpResponse::headerValues(std::string_view name) const {
    std::vector<std::string> out;
    for (const HttpField& h : headers)
        if (sameNameIgnoringCase(h.name, name)) out.push_back(h.value);
    return out;
}

// An absent header and one with an empty value look the same here; headerValues() tells them
// apart.
std::string HttpResponse::header(std::string_view name) const {
    for (const HttpField& h : headers)
        if (sameNameIgnoringCase(h.name, name)) return h.value;
    return {};
}

HttpClient& HttpClient::current() { return Slot::current(); }

std::shared_ptr<HttpClient> HttpClient::install(std::shared_ptr<HttpClient> client) {
    return Slot::install(std::move(client));
}

std::string urlEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    // Unsigned, or a byte from 0x80 up could be negative and index kHex out of range; the UTF-8
    // bytes C3 A9 become "%C3%A9".
    for (unsigned char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string encodeForm(const std::vector<HttpField>& fields) {
    std::string out;
    for (const HttpField& f : fields) {
        // Each field adds at least "=", so out is empty only before the first one.
        if (!out.empty()) out.push_back('&');
        out += urlEncode(f.name);
        out.push_back('=');
        out += urlEncode(f.value);
    }
    return out;
}

}  // namespace zorvex
