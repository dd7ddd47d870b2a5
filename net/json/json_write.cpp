// Writing: compact JSON (stringify) and the loose rendering used in messages (toString).
#include <charconv>
#include <cmath>

#include "net/json/json_node.h"

namespace zorvex::json_detail {
namespace {

// Characters json_encode escapes: tab, line feed, form feed, carriage return, backslash and
// quotation mark. Everything else (the solidus and other control characters too) is copied.
constexpr bool kEscaped[256] = {
    // clang-format off
    false, false, false, false, false, false, false, false, false, true,  true,  false, true,  true,  false, false,
    false, false, false, false, false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, true,  false, false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false, false, false, true,  false, false, false,
    // clang-format on
};

// Meant only for bytes marked in kEscaped: any other comes back as itself and would gain a stray
// backslash.
char escapeLetter(unsigned char c) {
    switch (c) {
        case '\t': return 't';
        case '\n': return 'n';
        case '\f': return 'f';
        case '\r': return 'r';
        default: return static_cast<char>(c);  // backslash and quotation mark stand for themselves
    }
}

}  // namespace

// Copies unescaped stretches in one append each; `run` marks the first byte not yet written. For
// a"b, the a is flushed, a backslash and the quote follow, and `run` moves on to b.
void appendEncoded(std::string& out, std::string_view s) {
    const char* p = s.data();
    const char* end = p + s.size();
    const char* run = p;
    for (; p != end; ++p) {
        // Where char is signed, a byte above 127 would otherwise become a negative index.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!kEscaped[c]) continue;
        out.append(run, p);
        out += '\\';
        out += escapeLetter(c);
        run = p + 1;
    }
    // Writes what follows the last escape, or the whole text when nothing was escaped.
    out.append(run, end);
}

void appendNumber(std::string& out, double d) {
    // The longest result is a whole number near the double limit in fixed form, 309 digits and a
    // sign, so to_chars cannot run out of room.
    char buf[400];
    std::to_chars_result r;
    if (!std::isfinite(d)) d = 0.0;  // never stored, but never write text that is not JSON
    // Whole values are printed as integers to avoid an exponent: 100000.0 gives 100000, where the
    // plain double form would give 1e+05. Negative zero becomes 0.
    if (d == std::trunc(d)) {
        // The bound stays below the long long limit of about 9.22e18, beyond which the cast would
        // be undefined.
        if (std::fabs(d) < 9.0e18) {
            r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(d));
        } else {
            r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
        }
    } else {
        // Gives the shortest text that reads back as the same double, so 0.1 stays 0.1.
        r = std::to_chars(buf, buf + sizeof buf, d);
    }
    out.append(buf, r.ptr);
}

// Appends the whole tree to one string, recursing into children, so stack use grows with nesting
// depth. Commas go before every item but the first, which makes an empty object {} and an empty
// array [].
void writeJson(std::string& out, const Node* n) {
    switch (n->type) {
        case jsonType::_object:
            out += '{';
            for (std::uint32_t i = 0; i < n->size; ++i) {
                if (i) out += ',';
                out += '"';
                appendEncoded(out, n->members[i].name());
                out += "\":";
                writeJson(out, n->members[i].value);
            }
            out += '}';
            return;
        case jsonType::_array:
            out += '[';
            for (std::uint32_t i = 0; i < n->size; ++i) {
                if (i) out += ',';
                writeJson(out, n->elements[i]);
            }
            out += ']';
            return;
        case jsonType::_number: appendNumber(out, n->number); return;
        case jsonType::_string:
            out += '"';
            appendEncoded(out, n->str());
            out += '"';
            return;
        case jsonType::_boolean: out += n->boolean ? "true" : "false"; return;
        case jsonType::_null: out += "null"; return;
        case jsonType::_undefined: out += "undefined"; return;
    }
}

// Walks the tree as writeJson does, but leaves names and strings unquoted and unescaped: {"a":"x"}
// becomes {a: x}. The text is not for parsing back, since the string 1 and the number 1 look
// alike.
void writeLoose(std::string& out, const Node* n) {
    switch (n->type) {
        case jsonType::_object:
            out += '{';
            for (std::uint32_t i = 0; i < n->size; ++i) {
                if (i) out += ',';
                out += n->members[i].name();
                out += ": ";
                writeLoose(out, n->members[i].value);
            }
            out += '}';
            return;
        case jsonType::_array:
            out += '[';
            for (std::uint32_t i = 0; i < n->size; ++i) {
                if (i) out += ',';
                writeLoose(out, n->elements[i]);
            }
            out += ']';
            return;
        case jsonType::_number: appendNumber(out, n->number); return;
        case jsonType::_string: out += n->str(); return;
        case jsonType::_boolean: out += n->boolean ? "true" : "false"; return;
        case jsonType::_null: out += "null"; return;
        case jsonType::_undefined: out += "undefined"; return;
    }
}

}  // namespace zorvex::json_detail
