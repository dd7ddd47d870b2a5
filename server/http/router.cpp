/*
 * Maps script-and-action pairs and page paths to handlers, and turns what a handler returns or
 * throws into an Answer. Handlers are registered first; post() then looks up the script, the
 * form's "action" field and its Entry, while get() tries exact paths before prefixes. Handlers
 * read their fields through Form, whose checks throw ApiError, and post() and get() catch it and
 * build the error reply. The tables are read without a lock, so registration must be finished
 * before request threads start calling.
 */
#include "server/http/router.h"

#include <charconv>

#include "platform/log.h"
#include "platform/text/text.h"
#include "server/storage/storage.h"

namespace zorvex::server {
Answer Answer::ofJson(const json& doc) {
    Answer a;
    a.body = doc.stringify();
    return a;
}

Answer Answer::text(std::string body) {
    Answer a;
    a.contentType = "text/plain; charset=utf-8";
    a.body = std::move(body);
    return a;
}

Answer Answer::html(std::string body) {
    Answer a;
    a.contentType = "text/html; charset=utf-8";
    a.body = std::move(body);
    return a;
}

Answer Answer::data(const json& value) {
    json doc = json::_object();
    doc._set("data", value);
    return ofJson(doc);
}

Answer Answer::success(json fields) {
    json doc = json::_object();
    doc._set("status", "success");
    for (std::size_t i = 0; i < fields.length(); ++i) doc._set(fields.key(i), fields.value(i));
    return ofJson(doc);
}

Answer Answer::notFound() {
    Answer a;
    a.status = 404;
    a.contentType = "text/plain; charset=utf-8";
    a.body = "Not found";
    return a;
}

// The code travels only in the two JSON styles; Text drops it and sends "invalid: " plus the
// message. The HTTP status is not touched here, so a caller that wants 413 or 500 sets it on the
// result.
Answer errorAnswer(AnswerStyle style, int code, std::string_view message) {
    switch (style) {
        case AnswerStyle::Text:
            return Answer::text("invalid: " + std::string(message));
        case AnswerStyle::Status: {
            json doc = json::_object();
            doc._set("status", "error");
            doc._set("message", message);
            doc._set("code", code);
            return Answer::ofJson(doc);
        }
        case AnswerStyle::Envelope:
        default: {
            json doc = json::_object();
            doc._set("code", code);
            doc._set("message", message);
            return Answer::ofJson(doc);
        }
    }
}

bool Form::has(std::string_view name) const { return fields.find(std::string(name)) != fields.end(); }

std::optional<std::string> Form::get(std::string_view name) const {
    auto it = fields.find(std::string(name));
    if (it == fields.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> Form::optionalText(std::string_view name, std::size_t maxLength) const {
    auto v = get(name);
    if (!v) return std::nullopt;
    // The length counts bytes and is taken before trimming, so surrounding blanks use up the limit
    // too.
    if (v->size() > maxLength) throw ApiError(ERROR_INVALID_PARAMS, "The field " + std::string(name) + " is too long.");
    // The unsigned type matters: as signed chars, UTF-8 bytes from 0x80 up would be negative and
    // fail the < 0x20 test. Line breaks are refused, tabs pass.
    for (unsigned char c : *v) {
        if (c < 0x20 && c != '\t') throw ApiError(ERROR_INVALID_PARAMS, "The field " + std::string(name) + " is not valid.");
    }
    return std::string(trimmed(*v));
}

// Only an absent field is an error; one that is present but blank comes back as an empty string.
std::string Form::text(std::string_view name, std::size_t maxLength) const {
    auto v = optionalText(name, maxLength);
    if (!v) throw ApiError(ERROR_INVALID_PARAMS, "Missing field: " + std::string(name) + ".");
    return *v;
}

std::optional<std::int64_t> Form::optionalInteger(std::string_view name, std::int64_t lo, std::int64_t hi) const {
    auto v = get(name);
    if (!v) return std::nullopt;
    const std::string t(trimmed(*v));
    std::int64_t n = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    // The whole trimmed text must be a decimal number: "12x" stops before the end, "+5" is not
    // accepted by from_chars, and a value too large for 64 bits sets ec. Both bounds are
    // inclusive.
    if (t.empty() || ec != std::errc() || p != t.data() + t.size() || n < lo || n > hi) {
        throw ApiError(ERROR_INVALID_PARAMS, "The field " + std::string(name) + " is not valid.");
    }
    return n;
}

std::int64_t Form::integer(std::string_view name, std::int64_t lo, std::int64_t hi) const {
    auto v = optionalInteger(name, lo, hi);
    if (!v) throw ApiError(ERROR_INVALID_PARAMS, "Missing field: " + std::string(name) + ".");
    return *v;
}

// Registering the same script and name again replaces the earlier handler and its style.
void Router::action(const std::string& script, const std::string& name, AnswerStyle style, Action fn) {
    scripts_[script][name] = Entry{style, std::move(fn)};
}

void Router::page(const std::string& path, Page fn) { pages_[path] = std::move(fn); }

void Router::devPage(const std::string& path, Page fn) {
    devPages_.insert(path);
    page(path, std::move(fn));
}

// The HTTP server may run such a page directly on a network thread, so fn must not block: it would
// hold up the other connections of that thread.
void Router::quickPage(const std::string& path, Page fn) {
    quickPages_.insert(path);
    page(path, std::move(fn));
}

// Falls back to Envelope for an unknown script or action, the same style post() uses when it finds
// no entry.
AnswerStyle Router::styleOf(std::string_view script, std::string_view action) const {
    auto s = scripts_.find(script);
    if (s == scripts_.end()) return AnswerStyle::Envelope;
    auto a = s->second.find(action);
    return a == s->second.end() ? AnswerStyle::Envelope : a->second.style;
}

// Prefixes are tried in the order of registration and the first match wins, so a longer prefix
// must be added before a shorter one that covers it.
void Router::pagePrefix(const std::string& prefix, Page fn) { prefixes_.emplace_back(prefix, std::move(fn)); }

bool Router::hasScript(std::string_view script) const { return scripts_.find(script) != scripts_.end(); }

// 303 makes the client fetch the location with GET, so a posted form is not sent again.
Answer Answer::redirect(std::string location) {
    Answer a;
    a.status = 303;
    a.contentType = "text/plain; charset=utf-8";
    a.headers.emplace_back("Location", std::move(location));
    return a;
}

// Splits at each ';' and then at the first '=', so a value may itself contain '='. For example,
// `sid="a=b"; x` yields sid with the value a=b, and x is skipped for having no '='.
Form parseCookies(std::string_view header) {
    Form cookies;
    while (!header.empty()) {
        const std::size_t end = header.find(';');
        const std::string_view pair = header.substr(0, end);
        header = end == std::string_view::npos ? std::string_view{} : header.substr(end + 1);
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos) continue;
        std::string name(trimmed(pair.substr(0, eq)));
        std::string value(trimmed(pair.substr(eq + 1)));
        // The size check keeps a value that is a single quote mark from counting as both its
        // opening and closing quote.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (!name.empty()) cookies.fields.emplace(std::move(name), std::move(value));
    }
    return cookies;
}

Answer Router::post(std::string_view script, const Form& form, std::string_view peer) const {
    return post(script, form, peer, Form{});
}

Answer Router::get(std::string_view path, const Form& query) const { return get(path, query, Form{}); }

Answer Router::post(std::string_view script, const Form& form, std::string_view peer, const Form& cookies) const {
    auto s = scripts_.find(script);
    if (s == scripts_.end()) return Answer::notFound();
    const auto actionName = form.get("action");
    if (!actionName) return errorAnswer(AnswerStyle::Envelope, ERROR_INVALID_PARAMS, "Missing field: action.");
    auto a = s->second.find(*actionName);
    if (a == s->second.end()) return errorAnswer(AnswerStyle::Envelope, ERROR_INVALID_PARAMS, "Unknown action.");
    const Entry& entry = a->second;
    // The request's writes take their rows in its player's place of the lock order.
    std::string userKey;
    // The first non-empty field wins, so an empty "user_key" still lets "userkey" be used.
    for (const char* field : {"user_key", "userkey"}) {
        auto key = form.get(field);
        if (key && !key->empty()) {
            userKey = std::move(*key);
            break;
        }
    }
    // Held as a local until post() returns, so it covers the whole run of the handler. When
    // orderOf_ is set it gives the place for the key, with 0 for a request without one; otherwise
    // the key text itself is passed.
    const WriteOrder order = orderOf_ ? WriteOrder(userKey.empty() ? 0 : orderOf_(userKey)) : WriteOrder(userKey);
    try {
        return entry.fn(ActionRequest{form, script, a->first, peer, cookies});
    } catch (const ApiError& e) {
        return errorAnswer(entry.style, e.code, e.what());
    } catch (const StorageBusy& e) {
        Log::warning("server: action " + a->first + " met a busy database: " + e.what());
        return errorAnswer(entry.style, ERROR_TRY_AGAIN, "The server is busy. Please try again in a moment.");
    } catch (const std::exception& e) {
        Log::error("server: action " + a->first + " failed: " + e.what());
        return errorAnswer(entry.style, ERROR_RETRIEVING_DATA, "The server could not complete the request. Please try again.");
    }
}

Answer Router::get(std::string_view path, const Form& query, const Form& cookies) const {
    try {
        if (auto p = pages_.find(path); p != pages_.end()) return p->second(PageRequest{query, path, cookies});
        for (const auto& [prefix, fn] : prefixes_) {
            // substr clamps to the path's length, so a path shorter than the prefix simply
            // compares unequal.
            if (path.substr(0, prefix.size()) == prefix) return fn(PageRequest{query, path, cookies});
        }
    } catch (const ApiError& e) {
        Answer a = Answer::text(e.what());
        a.status = 400;
        return a;
    } catch (const std::exception& e) {
        Log::error(std::string("server: page failed: ") + e.what());
        Answer a = Answer::text("Server error");
        a.status = 500;
        return a;
    }
    return Answer::notFound();
}

}  // namespace zorvex::server
