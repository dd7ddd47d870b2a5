// Writing: compact JSON (stringify) and the loose rendering used in messages (toString).
#include <charconv>
#include <cmath>
#include <vector>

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

// Walks the tree under `root` depth first and tells `w` what it meets, in writing order. It keeps
// its own stack instead of recursing: a document built in code may nest far deeper than the
// reader's limit, and the thread's stack must not set how deep a document can be written.
template <class Writer>
void walk(const Node* root, Writer& w) {
    struct Open {
        const Node* node;
        std::uint32_t next;  // the child to write next
    };
    std::vector<Open> open;
    open.reserve(16);
    const Node* n = root;
    for (;;) {
        if (n->isContainer()) {
            w.open(n->type);
            open.push_back({n, 0});
        } else {
            w.scalar(n);
        }
        // On to the next child of the innermost container that has one left.
        while (!open.empty() && open.back().next == open.back().node->size) {
            w.close(open.back().node->type);
            open.pop_back();
        }
        if (open.empty()) return;
        Open& top = open.back();
        const std::uint32_t i = top.next++;
        if (i) w.comma();
        if (top.node->type == jsonType::_object) {
            w.key(top.node->members[i].name());
            n = top.node->members[i].value;
        } else {
            n = top.node->elements[i];
        }
    }
}

// Compact JSON.
struct JsonWriter {
    Out& out;
    void open(jsonType t) { out.put(t == jsonType::_object ? '{' : '['); }
    void close(jsonType t) { out.put(t == jsonType::_object ? '}' : ']'); }
    void comma() { out.put(','); }
    void key(std::string_view name) {
        out.string(name);
        out.put(':');
    }
    void scalar(const Node* n) {
        switch (n->type) {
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
            case jsonType::_object:
            case jsonType::_array: return;  // containers are opened and closed by the walk
        }
    }
};

// The loose rendering of messages: names and strings unquoted, ": " after a name.
struct LooseWriter {
    std::string& out;
    void open(jsonType t) { out += t == jsonType::_object ? '{' : '['; }
    void close(jsonType t) { out += t == jsonType::_object ? '}' : ']'; }
    void comma() { out += ','; }
    void key(std::string_view name) {
        out += name;
        out += ": ";
    }
    void scalar(const Node* n) {
        switch (n->type) {
            case jsonType::_number: appendNumber(out, n->number); return;
            case jsonType::_string: out += n->str(); return;
            case jsonType::_boolean: out += n->boolean ? "true" : "false"; return;
            case jsonType::_null: out += "null"; return;
            case jsonType::_undefined: out += "undefined"; return;
            case jsonType::_object:
            case jsonType::_array: return;
        }
    }
};

}  // namespace

void writeJson(std::string& out, const Node* n) {
    Out o(out);
    JsonWriter w{o};
    walk(n, w);
}

void writeLoose(std::string& out, const Node* n) {
    LooseWriter w{out};
    walk(n, w);
}

}  // namespace zorvex::json_detail
