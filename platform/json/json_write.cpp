// Writing: compact JSON (stringify) and the loose rendering used in messages (toString).
#include <charconv>
#include <cmath>

#include "platform/json/json_node.h"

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

char escapeLetter(unsigned char c) {
    switch (c) {
        case '\t': return 't';
        case '\n': return 'n';
        case '\f': return 'f';
        case '\r': return 'r';
        default: return static_cast<char>(c);  // backslash and quotation mark stand for themselves
    }
}

// Room for any number formatNumber writes (an integral 1e308 has 309 digits).
constexpr std::size_t kNumberRoom = 400;

// Integral values without fraction or exponent; others in general notation (fixed, or with an
// exponent below 1e-4: 0.0001 is "0.0001", 0.00001 is "1e-05") with the fewest digits that
// read back exactly.
char* formatNumber(char* buf, double d) {
    if (!std::isfinite(d)) d = 0.0;  // never stored, but never write text that is not JSON
    if (d == std::trunc(d)) {
        if (std::fabs(d) < 9.0e18) return std::to_chars(buf, buf + kNumberRoom, static_cast<long long>(d)).ptr;
        return std::to_chars(buf, buf + kNumberRoom, d, std::chars_format::fixed).ptr;
    }
    return std::to_chars(buf, buf + kNumberRoom, d, std::chars_format::general).ptr;
}

}  // namespace

void appendEncoded(std::string& out, std::string_view s) {
    const char* p = s.data();
    const char* end = p + s.size();
    const char* run = p;
    for (; p != end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!kEscaped[c]) continue;
        out.append(run, p);
        out += '\\';
        out += escapeLetter(c);
        run = p + 1;
    }
    out.append(run, end);
}

void appendNumber(std::string& out, double d) {
    char buf[kNumberRoom];
    out.append(buf, formatNumber(buf, d));
}

namespace {

// An output cursor over a std::string grown in large steps, so that the hot path is plain stores.
class Out {
public:
    explicit Out(std::string& s) : s_(s) {
        const std::size_t used = s_.size();
        s_.resize(used + 4096);
        p_ = s_.data() + used;
        end_ = s_.data() + s_.size();
    }
    ~Out() { s_.resize(static_cast<std::size_t>(p_ - s_.data())); }
    Out(const Out&) = delete;
    Out& operator=(const Out&) = delete;

    void ensure(std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) < n) grow(n);
    }
    void put(char c) {
        ensure(1);
        *p_++ = c;
    }
    void put(const char* text, std::size_t n) {
        ensure(n);
        std::memcpy(p_, text, n);
        p_ += n;
    }
    void string(std::string_view text) {
        ensure(text.size() * 2 + 3);
        char* p = p_;
        *p++ = '"';
        for (char ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            if (!kEscaped[c]) {
                *p++ = ch;
            } else {
                *p++ = '\\';
                *p++ = escapeLetter(c);
            }
        }
        *p++ = '"';
        p_ = p;
    }
    void number(double d) {
        ensure(kNumberRoom);
        p_ = formatNumber(p_, d);
    }

private:
    void grow(std::size_t n) {
        const std::size_t used = static_cast<std::size_t>(p_ - s_.data());
        std::size_t size = s_.size() * 2;
        if (size < used + n) size = used + n;
        s_.resize(size);
        p_ = s_.data() + used;
        end_ = s_.data() + s_.size();
    }

    std::string& s_;
    char* p_;
    char* end_;
};

void write(Out& out, const Node* n) {
    switch (n->type) {
        case jsonType::_object:
            out.put('{');
            for (std::uint32_t i = 0; i < n->size; ++i) {
                if (i) out.put(',');
                out.string(n->members[i].name());
                out.put(':');
                write(out, n->members[i].value);
            }
            out.put('}');
            return;
        case jsonType::_array:
            out.put('[');
            for (std::uint32_t i = 0; i < n->size; ++i) {
                if (i) out.put(',');
                write(out, n->elements[i]);
            }
            out.put(']');
            return;
        case jsonType::_number: out.number(n->number); return;
        case jsonType::_string: out.string(n->str()); return;
        case jsonType::_boolean:
            if (n->boolean) {
                out.put("true", 4);
            } else {
                out.put("false", 5);
            }
            return;
        case jsonType::_null: out.put("null", 4); return;
        case jsonType::_undefined: out.put("undefined", 9); return;
    }
}

}  // namespace

void writeJson(std::string& out, const Node* n) {
    Out o(out);
    write(o, n);
}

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
