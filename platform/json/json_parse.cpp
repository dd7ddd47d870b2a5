// Reading: a recursive-descent reader with one character of lookahead.
//
// The cursor follows the classic reader's rules exactly, because failure messages report it:
// `ch` is the character at `p_` (none when `p_` is the end of the text) and "At" is the index
// of the character after `ch`, counted in characters (a UTF-8 sequence is one). The source is copied into the document once; strings without
// escapes are then views into that copy and escaped strings are decoded in place (the decoded
// form is never longer than the escaped one).
//
// All state lives in one Parser per call, so threads may parse at the same time.
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "platform/json/json_node.h"

namespace zorvex {

using json_detail::Document;
using json_detail::Member;
using json_detail::Node;

namespace {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char* putUtf8(char* out, std::uint32_t cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// The four hex digits at p (which must have room for them), or -1.
int hex4(const char* p) {
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        int h = hexValue(p[i]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

// A high bit set in every byte of w that is zero (exact for the lowest such byte, which is all
// the string scan uses).
constexpr std::uint64_t zeroBytes(std::uint64_t w) {
    return (w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull;
}

struct Str {
    const char* data;
    std::uint32_t size;
};

class Parser {
public:
    Parser(std::string_view source, Document* doc) : source_(source), doc_(doc) {
        char* copy = static_cast<char*>(doc->allocate(source.size() + 1));
        if (!source.empty()) std::memcpy(copy, source.data(), source.size());
        copy[source.size()] = '\0';
        begin_ = copy;
        p_ = copy;
        end_ = copy + source.size();
    }

    Node* parseDocument() {
        Node* root = value();
        white();
        if (p_ != end_) fail("Syntax error");
        return root;
    }

private:
    [[noreturn]] void fail(std::string_view message) const {
        std::string text = "SyntaxError: \nMessage: ";
        text += message;
        text += "\nAt: ";
        text += std::to_string(characterIndex(static_cast<std::size_t>(p_ - begin_)) + 1);
        text += "\nText: ";
        text += source_;
        throw JsonError(text);
    }

    // Bytes of the character that starts at byte `at` of the source: the whole UTF-8 sequence,
    // or a single byte when it is not a valid one. Read from the caller's source, which in-place
    // decoding never touches.
    std::size_t characterSize(std::size_t at) const {
        const auto lead = static_cast<unsigned char>(source_[at]);
        std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        if (at + n > source_.size()) return 1;
        for (std::size_t i = 1; i < n; ++i) {
            if ((static_cast<unsigned char>(source_[at + i]) & 0xC0) != 0x80) return 1;
        }
        return n;
    }

    // The number of characters (as characterSize counts them) before byte `offset`: the cursor
    // that failure messages report counts characters, not bytes.
    std::size_t characterIndex(std::size_t offset) const {
        std::size_t count = 0;
        for (std::size_t at = 0; at < offset; at += characterSize(at)) ++count;
        return count;
    }

    // The current character as text: empty at the end, else the character that starts here.
    std::string currentChar() const {
        if (p_ == end_) return {};
        const std::size_t at = static_cast<std::size_t>(p_ - begin_);
        return std::string(source_.substr(at, characterSize(at)));
    }

    // next(c): the current character must be c; move to the following one.
    void expect(char c) {
        if (p_ != end_ && *p_ == c) {
            ++p_;
            return;
        }
        expectFailed(c);
    }

    [[noreturn]] void expectFailed(char c) const {
        {
            std::string message = "Expected '";
            message += c;
            message += "' instead of '";
            message += currentChar();
            message += "'";
            fail(message);
        }
    }

    void white() {
        while (p_ != end_ && static_cast<unsigned char>(*p_) <= 32) ++p_;
    }

    Node* value() {
        white();
        if (p_ != end_) {
            switch (*p_) {
                case '{': return object();
                case '[': return array();
                case '"': {
                    Str s = string();
                    Node* n = doc_->newNode(jsonType::_string);
                    n->text = s.data;
                    n->size = s.size;
                    return n;
                }
                case '-': return number();
                default:
                    if (isDigit(*p_)) return number();
                    break;
            }
        }
        return word();
    }

    Node* word() {
        const char* literal;
        Node* result;
        switch (p_ == end_ ? '\0' : *p_) {
            case 't':
                literal = "true";
                result = json_detail::builtinTrue();
                break;
            case 'f':
                literal = "false";
                result = json_detail::builtinFalse();
                break;
            case 'n':
                literal = "null";
                result = json_detail::builtinNull();
                break;
            default: fail("Unexpected '" + currentChar() + "'");
        }
        for (const char* c = literal; *c; ++c) expect(*c);
        return result;
    }

    Node* number() {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        const char* digits = p_;
        while (p_ != end_ && isDigit(*p_)) ++p_;
        const char* intEnd = p_;
        bool simple = true;
        const char* fracStart = nullptr;
        const char* fracEnd = nullptr;
        if (p_ != end_ && *p_ == '.') {
            simple = false;
            fracStart = ++p_;
            while (p_ != end_ && isDigit(*p_)) ++p_;
            fracEnd = p_;
        }
        // The collected text converts as long as it holds a digit on either side of the point
        // ("1." is 1 and "-.5" is -0.5, as the common decimal readers take them).
        bool bad = intEnd == digits && fracEnd == fracStart;
        long long exponent = 0;
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            simple = false;
            ++p_;
            bool minus = false;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) minus = *p_++ == '-';
            const char* e = p_;
            while (p_ != end_ && isDigit(*p_)) {
                if (exponent < 1000000000) exponent = exponent * 10 + (*p_ - '0');
                ++p_;
            }
            bad = bad || p_ == e;
            if (minus) exponent = -exponent;
        }
        if (bad) fail("Bad number");

        const std::size_t intDigits = static_cast<std::size_t>(intEnd - digits);
        if (simple && intDigits <= 15) {
            std::uint64_t v = 0;
            for (const char* c = digits; c != intEnd; ++c) v = v * 10 + static_cast<unsigned>(*c - '0');
            const double d = static_cast<double>(v);
            return doc_->newNumber(negative ? -d : d);
        }
        double d = 0;
        auto [ptr, ec] = std::from_chars(start, p_, d);
        if (ec == std::errc::result_out_of_range) {
            // Too large (not finite: the NaN node, a number 0) or too small (zero).
            d = magnitude(digits, intEnd, fracStart, fracEnd, exponent) > 0 ? 0.0 : (negative ? -0.0 : 0.0);
        } else if (ec != std::errc() || ptr != p_) {
            fail("Bad number");
        }
        if (!std::isfinite(d)) d = 0.0;
        return doc_->newNumber(d);
    }

    // Decimal exponent of the leading significant digit (sign of the result is what matters).
    static long long magnitude(const char* digits, const char* intEnd, const char* fracStart, const char* fracEnd,
                               long long exponent) {
        const char* c = digits;
        while (c != intEnd && *c == '0') ++c;
        if (c != intEnd) return static_cast<long long>(intEnd - c) - 1 + exponent;
        long long zeros = 0;
        if (fracStart) {
            const char* f = fracStart;
            while (f != fracEnd && *f == '0') ++f, ++zeros;
        }
        return -(zeros + 1) + exponent;
    }

    // A string at the quotation mark under the cursor; leaves the cursor after the closing one.
    Str string() {
        if (p_ == end_ || *p_ != '"') fail("Bad string");
        char* start = const_cast<char*>(++p_);
        // Fast scan while there is nothing to decode, eight bytes at a time.
        if constexpr (std::endian::native == std::endian::little) {
            while (end_ - p_ >= 8) {
                std::uint64_t w;
                std::memcpy(&w, p_, 8);
                const std::uint64_t hit = zeroBytes(w ^ 0x2222222222222222ull) | zeroBytes(w ^ 0x5C5C5C5C5C5C5C5Cull);
                if (hit) {
                    p_ += std::countr_zero(hit) / 8;
                    break;
                }
                p_ += 8;
            }
        }
        while (p_ != end_) {
            const char c = *p_;
            if (c == '"') {
                Str s{start, static_cast<std::uint32_t>(p_ - start)};
                ++p_;
                return s;
            }
            if (c == '\\') break;
            ++p_;
        }
        char* out = const_cast<char*>(p_);
        while (p_ != end_) {
            const char c = *p_;
            if (c == '"') {
                Str s{start, static_cast<std::uint32_t>(out - start)};
                ++p_;
                return s;
            }
            if (c != '\\') {
                *out++ = c;
                ++p_;
                continue;
            }
            ++p_;
            if (p_ == end_) break;
            switch (*p_) {
                case '"': *out++ = '"'; break;
                case '\\': *out++ = '\\'; break;
                case '/': *out++ = '/'; break;
                case 'b': *out++ = '\b'; break;
                case 'f': *out++ = '\f'; break;
                case 'n': *out++ = '\n'; break;
                case 'r': *out++ = '\r'; break;
                case 't': *out++ = '\t'; break;
                case 'u': {
                    std::uint32_t unit = 0;
                    for (int i = 0; i < 4; ++i) {
                        ++p_;
                        const int h = p_ == end_ ? -1 : hexValue(*p_);
                        if (h < 0) fail("Bad string");
                        unit = unit * 16 + static_cast<std::uint32_t>(h);
                    }
                    // A high surrogate directly followed by an escaped low one is one character;
                    // a surrogate on its own is kept in its three-byte form.
                    if (unit >= 0xD800 && unit <= 0xDBFF && end_ - p_ >= 7 && p_[1] == '\\' && p_[2] == 'u') {
                        const int low = hex4(p_ + 3);
                        if (low >= 0xDC00 && low <= 0xDFFF) {
                            unit = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<std::uint32_t>(low) - 0xDC00);
                            p_ += 6;
                        }
                    }
                    out = putUtf8(out, unit);
                    break;
                }
                default: fail("Bad string");
            }
            ++p_;
        }
        fail("Bad string");
    }

    void enter() {
        if (++depth_ > json::kMaxDepth) fail("Too deep");
    }

    Node* object() {
        enter();
        ++p_;  // {
        white();
        Node* obj = doc_->newNode(jsonType::_object);
        obj->members = nullptr;
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            --depth_;
            return obj;
        }
        const std::size_t base = members_.size();
        while (p_ != end_) {
            Str key = string();
            white();
            expect(':');
            white();
            Node* v = value();
            addMember(base, key, v);
            white();
            if (p_ != end_ && *p_ == '}') {
                ++p_;
                finishObject(obj, base);
                --depth_;
                return obj;
            }
            expect(',');
            white();
        }
        fail("Bad object");
    }

    // Appends a member to the object being read, or replaces the value of an earlier member with
    // the same name in its place.
    void addMember(std::size_t base, Str key, Node* v) {
        const std::size_t count = members_.size() - base;
        if (count < json_detail::kIndexThreshold) {
            // Names point into the source copy, so their first byte is always readable (the
            // closing quotation mark for an empty name).
            for (std::size_t i = base; i < members_.size(); ++i) {
                Member& m = members_[i];
                if (m.keySize == key.size && m.key[0] == key.data[0] && std::memcmp(m.key, key.data, key.size) == 0) {
                    m.value = v;
                    return;
                }
            }
            members_.push_back(Member{key.data, key.size, v});
            return;
        }
        // Larger objects: a hash set of names per nesting level.
        std::vector<std::uint32_t>& slots = scratch(static_cast<std::size_t>(depth_));
        if (count == json_detail::kIndexThreshold) rehash(slots, base, 64);
        const std::uint64_t h = json_detail::hashKey(key.data, key.size);
        std::size_t mask = slots.size() - 1;
        std::size_t s = h & mask;
        while (std::uint32_t slot = slots[s]) {
            Member& m = members_[base + slot - 1];
            if (m.keySize == key.size && std::memcmp(m.key, key.data, key.size) == 0) {
                m.value = v;
                return;
            }
            s = (s + 1) & mask;
        }
        members_.push_back(Member{key.data, key.size, v});
        slots[s] = static_cast<std::uint32_t>(count + 1);
        if ((count + 1) * 2 > slots.size()) rehash(slots, base, slots.size() * 2);
    }

    std::vector<std::uint32_t>& scratch(std::size_t level) {
        if (scratch_.size() <= level) scratch_.resize(level + 1);
        return scratch_[level];
    }

    void rehash(std::vector<std::uint32_t>& slots, std::size_t base, std::size_t size) {
        slots.assign(size, 0);
        const std::size_t mask = size - 1;
        for (std::size_t i = base; i < members_.size(); ++i) {
            std::size_t s = json_detail::hashKey(members_[i].key, members_[i].keySize) & mask;
            while (slots[s]) s = (s + 1) & mask;
            slots[s] = static_cast<std::uint32_t>(i - base + 1);
        }
    }

    void finishObject(Node* obj, std::size_t base) {
        const std::size_t n = members_.size() - base;
        auto* members = static_cast<Member*>(doc_->newChildren(static_cast<std::uint32_t>(n), sizeof(Member)));
        std::memcpy(members, members_.data() + base, n * sizeof(Member));
        obj->members = members;
        obj->size = static_cast<std::uint32_t>(n);
        members_.resize(base);
        if (n > json_detail::kIndexThreshold) doc_->buildIndex(obj, 0);
    }

    Node* array() {
        enter();
        ++p_;  // [
        white();
        Node* arr = doc_->newNode(jsonType::_array);
        arr->elements = nullptr;
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            --depth_;
            return arr;
        }
        const std::size_t base = elements_.size();
        while (p_ != end_) {
            elements_.push_back(value());
            white();
            if (p_ != end_ && *p_ == ']') {
                ++p_;
                const std::size_t n = elements_.size() - base;
                auto* elements = static_cast<Node**>(doc_->newChildren(static_cast<std::uint32_t>(n), sizeof(Node*)));
                std::memcpy(elements, elements_.data() + base, n * sizeof(Node*));
                arr->elements = elements;
                arr->size = static_cast<std::uint32_t>(n);
                elements_.resize(base);
                --depth_;
                return arr;
            }
            expect(',');
            white();
        }
        fail("Bad array");
    }

    std::string_view source_;
    Document* doc_;
    const char* begin_ = nullptr;
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    int depth_ = 0;
    std::vector<Member> members_;
    std::vector<Node*> elements_;
    std::vector<std::vector<std::uint32_t>> scratch_;
};

}  // namespace

json json::JSONParse(std::string_view source) {
    if (source.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throw JsonError("SyntaxError: \nMessage: Text too long\nAt: 0\nText: ");
    }
    auto doc = std::make_shared<Document>();
    doc->expect(source.size() * 3 + 1024);
    Parser parser(source, doc.get());
    Node* root = parser.parseDocument();
    return json(std::move(doc), root);
}

}  // namespace zorvex
