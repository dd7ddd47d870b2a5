#pragma once
// The game's JSON document model, reader and writer.
//
// A `json` is a handle to one node of a document. Handles are cheap to copy and copies refer to
// the same node: building through one handle is seen through every other. Every handle keeps the
// document its node lives in alive, so a member or element taken out of a parsed answer stays
// valid after the root handle is gone.
//
// Reading never shares state between calls: any number of threads may parse at once. A single
// document is not synchronised: read it from many threads, or change it from one.
//
// Access never throws (a missing member reads as the `_undefined` node); parse failures and
// misuse of the building operations throw `JsonError`.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace zorvex {

enum class jsonType : std::int32_t {
    _object = 0,
    _array = 1,
    _undefined = 2,
    _null = 3,
    _number = 4,
    _string = 5,
    _boolean = 6,
};

// The member name of a kind: "_object", "_string", ...
const char* jsonTypeName(jsonType type);

// Every parse failure and every building error. message() is the whole message; what() is the
// same text as a C string, so it ends at the first NUL byte a quoted source text may hold.
struct JsonError : std::runtime_error {
    explicit JsonError(const std::string& message) : std::runtime_error(message), message_(message) {}
    const std::string& message() const noexcept { return message_; }

private:
    std::string message_;
};

struct Rect {
    float x, y, width, height;
};
struct Vector2 {
    float x, y;
};
struct Vector3 {
    float x, y, z;
};

namespace json_detail {
struct Node;
struct Document;
}  // namespace json_detail

class json {
public:
    // Deepest nesting of objects and arrays the reader accepts. A document built in code may
    // nest deeper: writing and releasing it take no stack per level.
    static constexpr int kMaxDepth = 512;

    json();  // the _undefined node

    // Factories: each returns a new node.
    static json _object();
    static json _array();
    static json _string(std::string_view s);
    static json _number(double d);  // a value that is not finite gives NaN_()
    static json _boolean(bool b);
    static json _true();
    static json _false();
    static json _null();
    static json _undefined();
    static json NaN_();  // stands for a number that is not finite: a number node holding 0

    // Reading and writing.
    static json JSONParse(std::string_view source);  // throws JsonError("SyntaxError: \nMessage: ...")
    static json fromString(std::string_view s);      // empty or only white space: an empty object
    std::string stringify() const;                   // compact JSON text
    std::string toString() const;                    // loose rendering for messages
    static std::string json_encode(std::string_view s);  // escaped content, without quotes

    // The node's fields.
    jsonType type() const;
    double number_value() const;       // value of a number; 1 or 0 for a boolean; 0 otherwise
    std::string string_value() const; // text of a string; "true"/"false", "null", "undefined"
    bool boolean_value() const;        // value of a boolean; false otherwise

    // Members and elements.
    std::size_t length() const;                  // 0 for a node without members or elements
    int indexOf(std::string_view key) const;     // -1 when not an object or no such member
    bool has(std::string_view key) const { return indexOf(key) >= 0; }
    std::string_view key(std::size_t i) const;  // member name i of an object ("" out of range)
    json value(std::size_t i) const;            // member value / element i; _undefined out of range

    // Typed access. Index forms log "Out of bounds, index: N, type: _kind" for an index outside
    // the sequence; key forms look the key up first (a missing key is index -1).
    json getType(int index, jsonType type) const;
    json getType(std::string_view key, jsonType type) const { return getType(indexOf(key), type); }
    json getType(const char* key, jsonType type) const { return getType(std::string_view(key), type); }

    std::string getString(int index) const;
    std::string getString(std::string_view key) const { return getString(indexOf(key)); }
    std::string getString(const char* key) const { return getString(std::string_view(key)); }
    double getNumber(int index) const;
    double getNumber(std::string_view key) const { return getNumber(indexOf(key)); }
    double getNumber(const char* key) const { return getNumber(std::string_view(key)); }
    bool getBoolean(int index) const;
    bool getBoolean(std::string_view key) const { return getBoolean(indexOf(key)); }
    bool getBoolean(const char* key) const { return getBoolean(std::string_view(key)); }
    json getObject(int index) const { return getType(index, jsonType::_object); }
    json getObject(std::string_view key) const { return getType(key, jsonType::_object); }
    json getObject(const char* key) const { return getType(key, jsonType::_object); }
    json getArray(int index) const { return getType(index, jsonType::_array); }
    json getArray(std::string_view key) const { return getType(key, jsonType::_array); }
    json getArray(const char* key) const { return getType(key, jsonType::_array); }

    Rect getRect(int index) const;
    Rect getRect(std::string_view key) const { return getRect(indexOf(key)); }
    Rect getRect(const char* key) const { return getRect(std::string_view(key)); }
    Vector2 getVector2(int index) const;
    Vector2 getVector2(std::string_view key) const { return getVector2(indexOf(key)); }
    Vector2 getVector2(const char* key) const { return getVector2(std::string_view(key)); }
    Vector3 getVector3(int index) const;
    Vector3 getVector3(std::string_view key) const { return getVector3(indexOf(key)); }
    Vector3 getVector3(const char* key) const { return getVector3(std::string_view(key)); }

    // Element of an array; throws "not an array" / "index out of bounds: N".
    json _get(int index) const;

    // Building. _set replaces an existing member in place or appends one; it throws on anything
    // but an object. _push appends to an array; it throws on anything but an array. Both return
    // this handle. A node from another document may be inserted: containers are shared (the
    // target keeps their document alive), plain values are copied.
    json& _set(std::string_view key, const json& value);
    json& _set(std::string_view key, double d);
    json& _set(std::string_view key, bool b);
    json& _set(std::string_view key, std::string_view s);
    json& _set(std::string_view key, const char* s) { return _set(key, std::string_view(s)); }
    json& _set(std::string_view key, const std::string& s) { return _set(key, std::string_view(s)); }
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    json& _set(std::string_view key, T n) {
        return _set(key, static_cast<double>(n));
    }

    json& _push(const json& value);
    json& _push(double d);
    json& _push(bool b);
    json& _push(std::string_view s);
    json& _push(const char* s) { return _push(std::string_view(s)); }
    json& _push(const std::string& s) { return _push(std::string_view(s)); }
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    json& _push(T n) {
        return _push(static_cast<double>(n));
    }

    // True when both handles refer to the same node.
    bool same(const json& other) const { return node_ == other.node_; }

private:
    json(std::shared_ptr<json_detail::Document> doc, json_detail::Node* node)
        : doc_(std::move(doc)), node_(node) {}
    friend struct json_detail::Document;

    std::shared_ptr<json_detail::Document> doc_;  // keeps node_ alive; empty for built-in nodes
    json_detail::Node* node_;                     // never null
};

}  // namespace zorvex
