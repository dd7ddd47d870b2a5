/*
 * Turns one HTTP request into an answer: it splits the target into path and query, then hands
 * POSTs to action scripts and GET or HEAD requests for pages to the router. A POST body is parsed
 * into a form first, because its action field picks the style in which a refusal is written.
 * Requests reach the router only after the per-address limiter, and posts that carry a key also
 * pass the per-account one. Both limiters live in the Front object, so the requests it answers
 * share their counts.
 */
#include "server/http/front.h"

#include <cctype>

#include "platform/log.h"

namespace zorvex::server {
namespace {

// Gives 0 to 15, or -1 for a character that is no hex digit, which urlDecode takes as "not an
// escape".
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // std::tolower is undefined for negative values, so a byte above 127 has to pass through
        // unsigned char.
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) return false;
    }
    return true;
}

// "actions/NAME.php" with NAME of letters, digits and '_'.
bool isActionScript(std::string_view path) {
    constexpr std::string_view head = "actions/", tail = ".php";
    // The size test demands at least one character of NAME: "actions/.php" has 12 characters,
    // exactly head plus tail (8 + 4), and is refused.
    if (path.size() <= head.size() + tail.size() || path.substr(0, head.size()) != head ||
        path.substr(path.size() - tail.size()) != tail) {
        return false;
    }
    for (char c : path.substr(head.size(), path.size() - head.size() - tail.size())) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    return true;
}

// The value of `name`="..." (or name=token) in a header value such as a Content-Type.
std::string headerParameter(std::string_view header, std::string_view name) {
    std::size_t at = 0;
    while ((at = header.find(';', at)) != std::string_view::npos) {
        ++at;
        while (at < header.size() && header[at] == ' ') ++at;
        // The '=' must follow the name directly, so "boundaryx=1" does not match "boundary"; a
        // mismatch moves on to the next ';'.
        if (!startsWithNoCase(header.substr(at), name) || at + name.size() >= header.size() || header[at + name.size()] != '=') continue;
        std::string_view v = header.substr(at + name.size() + 1);
        if (!v.empty() && v.front() == '"') {
            v.remove_prefix(1);
            return std::string(v.substr(0, v.find('"')));
        }
        return std::string(v.substr(0, v.find_first_of("; ")));
    }
    return {};
}

Answer tooMany(AnswerStyle style) {
    Answer a = errorAnswer(style, ERROR_TRY_AGAIN, "Too many requests. Please try again in a moment.");
    // Set after errorAnswer has built the body, so the status is 429 whatever the style.
    a.status = 429;
    return a;
}

}  // namespace

std::string urlDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A '%' without two hex digits after it is kept as it stands: "%41%4" gives "A%4".
        if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

Form parseForm(std::string_view body) {
    Form form;
    while (!body.empty()) {
        const auto amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        // substr past the end throws, so the last pair empties the body explicitly, which also
        // ends the loop.
        body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
        if (pair.empty()) continue;
        const auto eq = pair.find('=');
        // Pairs are split before decoding, so an escaped "%26" or "%3D" stays inside its key or
        // value. "a=1&b&=2" gives a = "1" and an empty b, and drops the pair without a key.
        std::string key = urlDecode(pair.substr(0, eq), true);
        if (key.empty()) continue;
        form.fields.emplace(std::move(key), eq == std::string_view::npos ? std::string() : urlDecode(pair.substr(eq + 1), true));
    }
    return form;
}

Form parseMultipart(std::string_view contentType, std::string_view body) {
    const std::string boundary = headerParameter(contentType, "boundary");
    if (boundary.empty() || boundary.size() > 200) throw ApiError(ERROR_INVALID_PARAMS, "The form has no boundary.");
    const std::string delimiter = "--" + boundary;
    Form form;
    std::size_t at = body.find(delimiter);
    if (at == std::string_view::npos) throw ApiError(ERROR_INVALID_PARAMS, "The form is not valid.");
    // Each pass starts with `at` on a delimiter. A part must have a line break after it, a blank
    // line after its headers and another delimiter after its value; a break out of the loop
    // refuses the whole form.
    for (;;) {
        at += delimiter.size();
        if (body.substr(at, 2) == "--") return form;  // the closing delimiter
        if (body.substr(at, 2) != "\r\n") break;
        at += 2;
        const auto headEnd = body.find("\r\n\r\n", at);
        if (headEnd == std::string_view::npos) break;
        std::string name;
        for (std::string_view head = body.substr(at, headEnd - at); !head.empty();) {
            const auto eol = head.find("\r\n");
            const std::string_view line = head.substr(0, eol);
            head = eol == std::string_view::npos ? std::string_view() : head.substr(eol + 2);
            if (startsWithNoCase(line, "content-disposition:")) name = headerParameter(line, "name");
        }
        // The delimiter counts only after a line break, and that break is not part of the value.
        // Line breaks within the value are kept as sent.
        const auto next = body.find("\r\n" + delimiter, headEnd + 4);
        if (next == std::string_view::npos) break;
        if (!name.empty()) form.fields.emplace(std::move(name), std::string(body.substr(headEnd + 4, next - headEnd - 4)));
        // Skips the line break alone, leaving `at` on the delimiter as the next pass expects.
        at = next + 2;
    }
    throw ApiError(ERROR_INVALID_PARAMS, "The form is not valid.");
}

Front::Front(const ServerConfig& config, const Router& router)
    : router_(router),
      byAddress_(config.rateAddress, config.rateAddressBurst),
      byAccount_(config.rateAccount, config.rateAccountBurst) {}

bool Front::isQuick(std::string_view method, std::string_view target) const {
    if (method != "GET" && method != "HEAD") return false;
    // Cuts the query and decodes the path as answer() does, so both ask the router about the same
    // path.
    target = target.substr(0, target.find('?'));
    return !target.empty() && target.front() == '/' && router_.isQuickPage(urlDecode(target.substr(1), false));
}

Answer Front::answer(const FrontRequest& r) {
    std::string_view target = r.target;
    std::string_view query;
    if (const auto q = target.find('?'); q != std::string_view::npos) {
        query = target.substr(q + 1);
        target = target.substr(0, q);
    }
    if (target.empty() || target.front() != '/') return Answer::notFound();
    const std::string path = urlDecode(target.substr(1), false);
    const bool isPost = r.method == "POST";
    if (isPost && isActionScript(path)) {
        // An unknown script is answered before its body is parsed or a limiter is asked.
        if (!router_.hasScript(path)) return Answer::notFound();
        return post(path, r);
    }
    if (isPost || (r.method != "GET" && r.method != "HEAD")) return Answer::notFound();
    // Answered like a missing page, so the reply does not tell that a dev page exists.
    if (router_.isDevPage(path) && !r.loopback) return Answer::notFound();
    if (!byAddress_.allow(r.peer)) return tooMany(AnswerStyle::Text);
    return router_.get(path, parseForm(query), parseCookies(r.cookie));
}

Answer Front::post(std::string_view script, const FrontRequest& r) {
    Form form;
    try {
        form = startsWithNoCase(r.contentType, "multipart/form-data") ? parseMultipart(r.contentType, r.body) : parseForm(r.body);
    } catch (const ApiError& e) {
        // The action field could not be read, so its style is unknown and Envelope is used.
        return errorAnswer(AnswerStyle::Envelope, e.code, e.what());
    }
    const auto action = form.get("action");
    const AnswerStyle style = action ? router_.styleOf(script, *action) : AnswerStyle::Envelope;
    if (!byAddress_.allow(r.peer)) return tooMany(style);
    // One account's requests, whichever field carries its key.
    for (const char* field : {"user_key", "userkey"}) {
        const auto key = form.get(field);
        // An empty key is skipped, so forms without one do not share a single allowance. A form
        // with both fields is checked for each, and either can refuse it.
        if (key && !key->empty() && !byAccount_.allow(*key)) return tooMany(style);
    }
    return router_.post(script, form, r.peer, parseCookies(r.cookie));
}

}  // namespace zorvex::server
