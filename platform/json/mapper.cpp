/*
 * Turns single JSON values into C++ scalars and back into text, as the compiled half beneath the
 * mapper's templates. On reading, a reader looks at the node's type, returns nullopt for null,
 * undefined or blank text, and otherwise yields a value or raises a MappingError carrying the
 * member's path. The caller decides whether nullopt is acceptable: an optional member becomes
 * absent, while a plain number or bool fails. On writing, functions append to the caller's string
 * and leave commas and brackets to the templates. Text members pass through the configured
 * converters first in both directions, with the built-in handling as fallback.
 */
#include "platform/json/mapper.h"

#include <charconv>
#include <cmath>
#include <typeinfo>

#include "platform/text/text.h"

namespace zorvex {

namespace {

// An empty path stands for the document itself, so the message stays as it is. With the path
// zones[2].name it gains the ending " Path 'zones[2].name'."
std::string withPath(const std::string& message, const std::string& path) {
    if (path.empty()) return message;
    return message + " Path '" + path + "'.";
}

// Folds A to Z only, independent of the locale; other bytes, UTF-8 sequences included, must match
// exactly. Serves both member names and the words true and false.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Names the node's kind for error messages; undefined falls into the default and is reported as
// null.
const char* kindName(const json& node) {
    switch (node.type()) {
        case jsonType::_object: return "object";
        case jsonType::_array: return "array";
        case jsonType::_string: return "string";
        case jsonType::_number: return "number";
        case jsonType::_boolean: return "boolean";
        default: return "null";
    }
}

// Whole-number text as the .NET integer parser takes it: optional sign, digits.
std::optional<std::int64_t> parseWhole(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Catches empty text as well as a lone sign, which would otherwise come out as 0.
    if (s.empty()) return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9') return std::nullopt;
    // Accumulate as a negative number so that the minimum fits.
    std::int64_t value = 0;
    for (char c : s) {
        const int digit = c - '0';
        // Tests before multiplying, since signed overflow is undefined. Division truncates toward
        // zero, which for negative values gives the exact lowest allowed prefix: with digit 8 the
        // bound is -922337203685477580, so that prefix passes and yields the minimum; with digit 9
        // the bound is -922337203685477579 and the same prefix is refused.
        if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // 9223372036854775808 without a minus sign accumulates to the minimum, which has no
        // positive counterpart in int64, so it must be refused before the negation.
        if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
        value = -value;
    }
    return value;
}

}  // namespace

// The base class is initialised first, so withPath reads both strings before they are moved into
// the members.
MappingError::MappingError(std::string message, std::string path)
    : std::runtime_error(withPath(message, path)), message_(std::move(message)), path_(std::move(path)) {}

std::optional<std::string> scalarText(const json& value) {
    switch (value.type()) {
        case jsonType::_string: return value.string_value();
        case jsonType::_number: return value.stringify();  // as the JSON writer writes it: 1e15 is 1000000000000000
        case jsonType::_boolean: return std::string(value.boolean_value() ? "true" : "false");
        case jsonType::_object:
        case jsonType::_array:
            // Thrown without a path because none is known here; readText catches it and adds the
            // member's path.
            throw MappingError(std::string("Unexpected JSON ") + kindName(value) + " where a text is expected.");
        default: return std::nullopt;
    }
}

namespace mapper_detail {

// Follows the parent links from the innermost step outward, then renders them in reverse. The root
// has no parent and is left out, so its own failures give an empty text. Steps config, zones,
// index 2 and name become config.zones[2].name; a list at the top starts directly with [2].
std::string Path::text() const {
    std::vector<const Path*> chain;
    for (const Path* p = this; p && p->parent; p = p->parent) chain.push_back(p);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Path& p = **it;
        if (p.isIndex) {
            out += '[';
            out += std::to_string(p.index);
            out += ']';
        } else {
            if (!out.empty()) out += '.';
            out += p.name;
        }
    }
    return out;
}

// Does not return, which is why the readers below can end a branch with it and need no return
// value after it.
void fail(const std::string& message, const Path& path) { throw MappingError(message, path.text()); }

bool isNull(const json& node) {
    const jsonType t = node.type();
    return t == jsonType::_null || t == jsonType::_undefined;
}

// Stores views, not copies, so the object must outlive this instance. A node that is not an object
// leaves the count at 0, and find then returns -1. names_ may point into this instance's own
// inline array, so a copy would refer to the wrong storage.
MemberNames::MemberNames(const json& object) {
    if (object.type() != jsonType::_object) return;
    count_ = object.length();
    std::string_view* names = inline_.data();
    if (count_ > kInline) {
        heap_.resize(count_);
        names = heap_.data();
    }
    for (std::size_t i = 0; i < count_; ++i) names[i] = object.key(i);
    names_ = names;
}

// Searches from the back so that the last match wins: with members "Score" and "score", looking up
// "score" or "SCORE" gives index 1.
std::ptrdiff_t MemberNames::find(std::string_view name) const {
    for (std::size_t i = count_; i-- > 0;)
        if (equalsIgnoreCase(names_[i], name)) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

// Reads in two stages: the value must first fit int64, then the member's own range. 3000000000
// passes the first stage but fails for an int32 member. The limits are int64 too, so a uint64
// member takes nothing above the int64 maximum.
std::optional<std::int64_t> readInteger(const json& node, const Path& path, std::int64_t min, std::int64_t max,
                                        const char* typeName) {
    std::int64_t value = 0;
    switch (node.type()) {
        case jsonType::_null:
        case jsonType::_undefined: return std::nullopt;
        case jsonType::_number: {
            const double d = node.number_value();
            // A number such as 2.0 counts as whole and is accepted; 2.5 is refused rather than
            // rounded.
            if (!std::isfinite(d) || d != std::floor(d))
                fail("Input string '" + node.stringify() + "' is not a valid integer.", path);
            // 2^63 is exactly representable; anything at or above it overflows int64.
            if (d >= 9223372036854775808.0 || d < -9223372036854775808.0)
                fail("Value " + node.stringify() + " is too large or too small for " + typeName + ".", path);
            // Must follow the range check, because converting a double outside int64 is undefined
            // behaviour.
            value = static_cast<std::int64_t>(d);
            break;
        }
        case jsonType::_string: {
            // Kept in a named variable because the trimmed view below must not outlive its
            // characters, and the error message quotes the untrimmed text.
            const std::string text = node.string_value();
            const std::string_view s = trimmed(text);
            if (s.empty()) return std::nullopt;
            auto parsed = parseWhole(s);
            if (!parsed) fail("Could not convert string to integer: " + text + ".", path);
            value = *parsed;
            break;
        }
        default:
            fail(std::string("Unexpected JSON ") + kindName(node) + " where a number is expected.", path);
    }
    if (value < min || value > max)
        fail("Value " + std::to_string(value) + " is too large or too small for " + typeName + ".", path);
    return value;
}

std::optional<double> readFloating(const json& node, const Path& path, const char* typeName) {
    switch (node.type()) {
        case jsonType::_null:
        case jsonType::_undefined: return std::nullopt;
        case jsonType::_number: return node.number_value();
        case jsonType::_string: {
            const std::string text = node.string_value();
            std::string_view s = trimmed(text);
            if (s.empty()) return std::nullopt;
            if (s == "NaN") return std::nan("");
            if (s == "Infinity") return HUGE_VAL;
            if (s == "-Infinity") return -HUGE_VAL;
            if (s.front() == '+') s.remove_prefix(1);
            const std::size_t start = (!s.empty() && s.front() == '-') ? 1 : 0;
            // Digits or a decimal point must come first (no "inf" or "nan" spellings).
            if (s.size() > start && ((s[start] >= '0' && s[start] <= '9') || s[start] == '.')) {
                double d = 0;
                auto r = std::from_chars(s.data(), s.data() + s.size(), d, std::chars_format::general);
                // The whole text must be consumed, so "1.5x" fails although 1.5 parses. A
                // magnitude outside double's range, such as "1e999", sets an error code and fails
                // as well instead of becoming infinity.
                if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return d;
            }
            fail(std::string("Could not convert string to ") + typeName + ": " + text + ".", path);
        }
        default:
            fail(std::string("Unexpected JSON ") + kindName(node) + " where a number is expected.", path);
    }
}

std::optional<bool> readBool(const json& node, const Path& path) {
    switch (node.type()) {
        case jsonType::_null:
        case jsonType::_undefined: return std::nullopt;
        case jsonType::_boolean: return node.boolean_value();
        // Numbers follow the nonzero rule, but text does not: 1 reads as true, while "1" is
        // refused below.
        case jsonType::_number: return node.number_value() != 0;
        case jsonType::_string: {
            const std::string text = node.string_value();
            const std::string_view s = trimmed(text);
            if (s.empty()) return std::nullopt;
            if (equalsIgnoreCase(s, "true")) return true;
            if (equalsIgnoreCase(s, "false")) return false;
            fail("Could not convert string to boolean: " + text + ".", path);
        }
        default:
            fail(std::string("Unexpected JSON ") + kindName(node) + " where a boolean is expected.", path);
    }
}

// The first usable converter settles the result, even when it returns nullopt; later converters
// and scalarText are then not tried. Null entries in the list are skipped.
std::optional<std::string> readText(const json& node, const Path& path, const MapperSettings& settings) {
    for (const auto& converter : settings.converters) {
        if (!converter || !converter->CanRead() || !converter->CanConvert(typeid(std::string))) continue;
        try {
            return converter->ReadJson(node);
        } catch (const MappingError& e) {
            // A path already present is more precise than the one known here, so that error passes
            // through unchanged. This handler must stand before the std::exception one, which
            // would also match a MappingError.
            if (!e.path().empty()) throw;
            fail(e.message(), path);
        } catch (const std::exception& e) {
            fail(e.what(), path);
        }
    }
    try {
        return scalarText(node);
    } catch (const MappingError& e) {
        fail(e.message(), path);
    }
}

void writeEscaped(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t run = 0;  // start of the characters not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, so that bytes from 0x80 up are not taken for control characters where char is
        // signed; UTF-8 text is copied unchanged.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text, run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out.push_back(hex[(c >> 4) & 0xF]);
                out.push_back(hex[c & 0xF]);
        }
    }
    out.append(text, run, std::string_view::npos);
    out.push_back('"');
}

void writeInteger(std::string& out, std::int64_t value) {
    // The longest int64, the minimum, takes 20 characters including its sign, so the conversion
    // cannot run out of room.
    char buffer[24];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr);
}

void writeUnsigned(std::string& out, std::uint64_t value) {
    char buffer[24];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr);
}

namespace {
// Kept generic so that a float is shortened as a float: 0.1f gives 0.1, whereas widening it to
// double first would give 0.10000000149011612.
template <class F>
void writeReal(std::string& out, F value) {
    // JSON has no literal for NaN or the infinities, so they are written as strings, in the
    // spellings readFloating accepts.
    if (std::isnan(value)) {
        out += "\"NaN\"";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
        return;
    }
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);  // shortest text that reads back exactly
    const std::string_view text(buffer, static_cast<std::size_t>(r.ptr - buffer));
    out += text;
    // Keep a real number recognisable as one, as the .NET writer does (2 is written 2.0).
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}
}  // namespace

void writeFloat(std::string& out, float value) { writeReal(out, value); }
void writeDouble(std::string& out, double value) { writeReal(out, value); }

// A converter also receives absent text, as nullopt, and so decides what is written for it; null
// is the default only when no converter applies.
void writeText(std::string& out, const std::string* text, const MapperSettings& settings) {
    for (const auto& converter : settings.converters) {
        if (!converter || !converter->CanWrite() || !converter->CanConvert(typeid(std::string))) continue;
        converter->WriteJson(out, text ? std::optional<std::string>(*text) : std::nullopt);
        return;
    }
    if (!text)
        out += "null";
    else
        writeEscaped(out, *text);
}

// JSON has no undefined, so a node of that type is written as null to keep the member's value
// valid.
void writeRaw(std::string& out, const json& node) {
    if (node.type() == jsonType::_undefined)
        out += "null";
    else
        out += node.stringify();
}

json parseDocument(std::string_view text) {
    try {
        return json::JSONParse(text);
    } catch (const JsonError& e) {
        // The parser's message ends with the whole source text; a mapping failure is logged by
        // its callers, and documents such as the user record must not reach the log.
        std::string message = e.message();
        // Cuts at the first marker, so a document that itself contains the same marker is still
        // removed from its beginning. If the marker is not found, the message is kept whole.
        if (const auto text = message.find("\nText: "); text != std::string::npos) message.erase(text);
        throw MappingError(message);
    }
}

}  // namespace mapper_detail
}  // namespace zorvex
