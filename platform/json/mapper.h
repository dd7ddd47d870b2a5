#pragma once
// The object mapper: fills plain records from JSON and writes them back as compact JSON.
//
// A record declares its fields once, outside the struct, next to it:
//
//     ZORVEX_FIELDS(BonusZone) {
//         v("score", r.score);
//         v("name", r.name);
//     }
//
// The same declaration serves the reader and the writer (it expands to a constrained
// template `fields(V& v, T& r)` that accepts the record const or not). A base record is
// visited with `fields(v, baseOf<UserPayload>(r));`.
//
// Reading (JsonMapper::fromText / fromJson / populate):
//   - member names match without regard to (ASCII) case; when a document repeats a name the
//     last one wins; members the record does not declare are ignored; declared members the
//     document lacks keep the value they had (the record's defaults for a fresh record);
//   - member types: integers (32/64-bit), float, double, bool, std::string,
//     std::optional<scalar>, std::vector, std::map<std::string, V>, OrderedMap<V>, records,
//     std::optional<record> and the raw `json` node;
//   - conversions follow the common .NET mapper: a number or a boolean into a text member
//     gives its text; a numeric text into a number member converts, other text fails; a
//     number into a bool is "not zero"; JSON null reads as absent for optional members, as
//     empty for text, lists, maps and records, and fails for plain numbers and bools; an
//     object or array where a scalar is declared fails;
//   - any failure raises MappingError naming the member's path ("config.zones[2].name") and
//     the whole read fails; unparsable text raises MappingError too.
// Text members (also the texts inside lists and maps) go through the first converter of the
// settings whose CanConvert accepts text and that can read.
//
// Writing (JsonMapper::toText): compact JSON with the declared names in declared order;
// absent optionals are null; converters that can write are used for text members.
#include "platform/json/json.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace zorvex {

// A failure to map a document onto a record. what() carries the message and the path.
class MappingError : public std::runtime_error {
public:
    explicit MappingError(std::string message, std::string path = {});
    // What went wrong, without the path.
    const std::string& message() const { return message_; }
    // The member path where the failure happened, empty for the document itself.
    const std::string& path() const { return path_; }

private:
    std::string message_;
    std::string path_;
};

// The text of a scalar JSON value as a text member reads it: a string as is, a number as
// stringify writes it (integral values whole, without fraction or exponent; others in their
// shortest exact form), a boolean as "true"/"false",
// null as absent. An object or an array raises MappingError. For converters.
std::optional<std::string> scalarText(const json& value);

// A custom reader/writer for text members (the shape of the .NET mapper's JsonConverter).
class JsonConverter {
public:
    virtual ~JsonConverter() = default;
    // Whether the converter applies to members of this type. The mapper asks with
    // typeid(std::string) for every text member.
    virtual bool CanConvert(std::type_index objectType) const = 0;
    virtual bool CanRead() const { return true; }
    virtual bool CanWrite() const { return true; }
    // The text for a member given its JSON value; nullopt reads as absent.
    virtual std::optional<std::string> ReadJson(const json& value) const = 0;
    // Appends the JSON for a text value to `out`.
    virtual void WriteJson(std::string& out, const std::optional<std::string>& value) const = 0;
};

struct MapperSettings {
    std::vector<std::shared_ptr<const JsonConverter>> converters;
};

// A string-keyed map that keeps the document's member order (what the feed's product map
// needs: offers are listed in the order sent). Later duplicates replace in place.
template <class V>
class OrderedMap {
public:
    using value_type = std::pair<std::string, V>;
    using const_iterator = typename std::vector<value_type>::const_iterator;
    using iterator = typename std::vector<value_type>::iterator;
    using mapped_type = V;

    V& operator[](std::string_view key) {
        if (V* found = find(key)) return *found;
        entries_.emplace_back(std::string(key), V{});
        return entries_.back().second;
    }
    V* find(std::string_view key) {
        for (auto& e : entries_)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    const V* find(std::string_view key) const {
        for (const auto& e : entries_)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // Appends without looking for the key: the caller knows it is new (a JSON object's names
    // are unique).
    void appendNew(std::string key, V value) { entries_.emplace_back(std::move(key), std::move(value)); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }
    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    bool operator==(const OrderedMap&) const = default;

private:
    std::vector<value_type> entries_;
};

// Views a record as one of its bases, keeping its constness (for base fields in ZORVEX_FIELDS).
template <class Base, class T>
auto& baseOf(T& record) {
    if constexpr (std::is_const_v<T>)
        return static_cast<const Base&>(record);
    else
        return static_cast<Base&>(record);
}

#define ZORVEX_FIELDS(Type)                                                 \
    template <class V, class T>                                             \
        requires std::is_same_v<std::remove_const_t<T>, Type>               \
    void fields(V& v, T& r)

namespace mapper_detail {

template <class T> struct is_optional : std::false_type {};
template <class T> struct is_optional<std::optional<T>> : std::true_type {};
template <class T> struct is_vector : std::false_type {};
template <class T, class A> struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T> struct is_map : std::false_type {};
template <class V, class C, class A> struct is_map<std::map<std::string, V, C, A>> : std::true_type {};
template <class V> struct is_map<OrderedMap<V>> : std::true_type {};

// Collects nothing: only used to ask whether a type declares fields.
struct FieldProbe {
    template <class M>
    void operator()(std::string_view, M&) {}
};

template <class T>
concept Record = requires(FieldProbe& probe, T& record) { fields(probe, record); };

template <class T>
concept Integer = std::is_integral_v<T> && !std::is_same_v<T, bool>;

// Where the reader is, for error messages; built into text only when something fails.
struct Path {
    const Path* parent = nullptr;
    std::string_view name;
    std::size_t index = 0;
    bool isIndex = false;
    std::string text() const;
};

[[noreturn]] void fail(const std::string& message, const Path& path);

// Scalar readers (mapper.cpp). Each raises MappingError on a value it cannot take.
std::optional<std::int64_t> readInteger(const json& node, const Path& path, std::int64_t min, std::int64_t max,
                                        const char* typeName);
std::optional<double> readFloating(const json& node, const Path& path, const char* typeName);
std::optional<bool> readBool(const json& node, const Path& path);
std::optional<std::string> readText(const json& node, const Path& path, const MapperSettings& settings);
// The member names of one object, taken once so that every field can look itself up.
class MemberNames {
public:
    explicit MemberNames(const json& object);
    MemberNames(const MemberNames&) = delete;
    MemberNames& operator=(const MemberNames&) = delete;
    // Index of the last member whose name equals `name` without regard to ASCII case, or -1.
    std::ptrdiff_t find(std::string_view name) const;

private:
    static constexpr std::size_t kInline = 24;  // most records' objects fit without allocating
    std::array<std::string_view, kInline> inline_{};
    std::vector<std::string_view> heap_;
    const std::string_view* names_ = nullptr;
    std::size_t count_ = 0;
};
bool isNull(const json& node);

// Writers (mapper.cpp).
void writeEscaped(std::string& out, std::string_view text);
void writeInteger(std::string& out, std::int64_t value);
void writeUnsigned(std::string& out, std::uint64_t value);
void writeFloat(std::string& out, float value);
void writeDouble(std::string& out, double value);
void writeText(std::string& out, const std::string* text, const MapperSettings& settings);  // null: absent
void writeRaw(std::string& out, const json& node);

template <class T>
void readValue(const json& node, T& out, const Path& path, const MapperSettings& settings);

template <class T>
constexpr const char* typeName() {
    if constexpr (std::is_same_v<T, std::int64_t>) return "int64";
    else if constexpr (std::is_same_v<T, std::uint64_t>) return "uint64";
    else if constexpr (std::is_same_v<T, std::uint32_t>) return "uint32";
    else if constexpr (std::is_same_v<T, float>) return "float";
    else if constexpr (std::is_same_v<T, double>) return "double";
    else return "int32";
}

struct FieldReader {
    const json& object;
    const Path& path;
    const MapperSettings& settings;
    MemberNames names{object};

    template <class M>
    void operator()(std::string_view name, M& member) {
        const std::ptrdiff_t index = names.find(name);
        if (index < 0) return;
        const Path here{&path, name};
        readValue(object.value(static_cast<std::size_t>(index)), member, here, settings);
    }
};

template <class T>
constexpr std::int64_t minOf() {
    return static_cast<std::int64_t>(std::numeric_limits<T>::min());
}
template <class T>
constexpr std::int64_t maxOf() {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t))
        return std::numeric_limits<std::int64_t>::max();
    else
        return static_cast<std::int64_t>(std::numeric_limits<T>::max());
}

template <class T>
void readValue(const json& node, T& out, const Path& path, const MapperSettings& settings) {
    if constexpr (std::is_same_v<T, json>) {
        out = node;
    } else if constexpr (std::is_same_v<T, std::string>) {
        out = readText(node, path, settings).value_or(std::string());
    } else if constexpr (std::is_same_v<T, bool>) {
        auto b = readBool(node, path);
        if (!b) fail("Error converting value {null} to type 'bool'.", path);
        out = *b;
    } else if constexpr (Integer<T>) {
        auto v = readInteger(node, path, minOf<T>(), maxOf<T>(), typeName<T>());
        if (!v) fail(std::string("Error converting value {null} to type '") + typeName<T>() + "'.", path);
        out = static_cast<T>(*v);
    } else if constexpr (std::is_floating_point_v<T>) {
        auto v = readFloating(node, path, typeName<T>());
        if (!v) fail(std::string("Error converting value {null} to type '") + typeName<T>() + "'.", path);
        out = static_cast<T>(*v);
    } else if constexpr (is_optional<T>::value) {
        using Inner = typename T::value_type;
        if constexpr (std::is_same_v<Inner, std::string>) {
            out = readText(node, path, settings);
        } else if constexpr (std::is_same_v<Inner, bool>) {
            out = readBool(node, path);
        } else if constexpr (Integer<Inner>) {
            auto v = readInteger(node, path, minOf<Inner>(), maxOf<Inner>(), typeName<Inner>());
            if (v) out = static_cast<Inner>(*v);
            else out.reset();
        } else if constexpr (std::is_floating_point_v<Inner>) {
            auto v = readFloating(node, path, typeName<Inner>());
            if (v) out = static_cast<Inner>(*v);
            else out.reset();
        } else {
            if (isNull(node)) {
                out.reset();
            } else {
                Inner value{};
                readValue(node, value, path, settings);
                out = std::move(value);
            }
        }
    } else if constexpr (is_vector<T>::value) {
        if (isNull(node)) {
            out.clear();
            return;
        }
        if (node.type() != jsonType::_array)
            fail(std::string("Cannot read a JSON ") + jsonTypeName(node.type()) + " into a list.", path);
        T result;
        const std::size_t n = node.length();
        result.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const Path here{&path, {}, i, true};
            readValue(node.value(i), result[i], here, settings);
        }
        out = std::move(result);
    } else if constexpr (is_map<T>::value) {
        if (isNull(node)) {
            out.clear();
            return;
        }
        if (node.type() != jsonType::_object)
            fail(std::string("Cannot read a JSON ") + jsonTypeName(node.type()) + " into a map.", path);
        T result;
        const std::size_t n = node.length();
        for (std::size_t i = 0; i < n; ++i) {
            const std::string_view key = node.key(i);
            const Path here{&path, key};
            typename T::mapped_type value{};
            readValue(node.value(i), value, here, settings);
            if constexpr (requires { result.appendNew(std::string(key), std::move(value)); })
                result.appendNew(std::string(key), std::move(value));
            else
                result[std::string(key)] = std::move(value);
        }
        out = std::move(result);
    } else if constexpr (Record<T>) {
        if (isNull(node)) {
            out = T{};
            return;
        }
        if (node.type() != jsonType::_object)
            fail(std::string("Cannot read a JSON ") + jsonTypeName(node.type()) + " into a record.", path);
        T result{};
        FieldReader reader{node, path, settings};
        fields(reader, result);
        out = std::move(result);
    } else {
        static_assert(sizeof(T) == 0, "the object mapper cannot read this member type");
    }
}

template <class T>
void writeValue(std::string& out, const T& value, const MapperSettings& settings);

struct FieldWriter {
    std::string& out;
    const MapperSettings& settings;
    bool first = true;

    template <class M>
    void operator()(std::string_view name, const M& member) {
        if (!first) out.push_back(',');
        first = false;
        writeEscaped(out, name);
        out.push_back(':');
        writeValue(out, member, settings);
    }
};

template <class T>
void writeValue(std::string& out, const T& value, const MapperSettings& settings) {
    if constexpr (std::is_same_v<T, json>) {
        writeRaw(out, value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        writeText(out, &value, settings);
    } else if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (Integer<T>) {
        if constexpr (std::is_signed_v<T>) writeInteger(out, value);
        else writeUnsigned(out, value);
    } else if constexpr (std::is_same_v<T, float>) {
        writeFloat(out, value);
    } else if constexpr (std::is_floating_point_v<T>) {
        writeDouble(out, static_cast<double>(value));
    } else if constexpr (is_optional<T>::value) {
        if constexpr (std::is_same_v<typename T::value_type, std::string>) {
            writeText(out, value ? &*value : nullptr, settings);
        } else if (value) {
            writeValue(out, *value, settings);
        } else {
            out += "null";
        }
    } else if constexpr (is_vector<T>::value) {
        out.push_back('[');
        bool first = true;
        for (const auto& element : value) {
            if (!first) out.push_back(',');
            first = false;
            writeValue(out, element, settings);
        }
        out.push_back(']');
    } else if constexpr (is_map<T>::value) {
        out.push_back('{');
        bool first = true;
        for (const auto& [key, element] : value) {
            if (!first) out.push_back(',');
            first = false;
            writeEscaped(out, key);
            out.push_back(':');
            writeValue(out, element, settings);
        }
        out.push_back('}');
    } else if constexpr (Record<T>) {
        out.push_back('{');
        FieldWriter writer{out, settings};
        fields(writer, value);
        out.push_back('}');
    } else {
        static_assert(sizeof(T) == 0, "the object mapper cannot write this member type");
    }
}

json parseDocument(std::string_view text);

}  // namespace mapper_detail

class JsonMapper {
public:
    // Fills a fresh T from a node. Raises MappingError.
    template <class T>
    static T fromJson(const json& node, const MapperSettings& settings = {}) {
        T result{};
        const mapper_detail::Path root{};
        mapper_detail::readValue(node, result, root, settings);
        return result;
    }

    // Parses the text and fills a fresh T. A text that does not parse raises MappingError
    // with the parser's message and position, without the text itself. A document that is null gives T's empty value (ask for a
    // std::optional<Record> to tell a null document from an empty one).
    template <class T>
    static T fromText(std::string_view text, const MapperSettings& settings = {}) {
        return fromJson<T>(mapper_detail::parseDocument(text), settings);
    }

    // Reads the members the object carries into an existing record; the others keep their
    // values. Raises MappingError (the record may then be partly filled).
    template <mapper_detail::Record T>
    static void populate(const json& node, T& target, const MapperSettings& settings = {}) {
        const mapper_detail::Path root{};
        if (mapper_detail::isNull(node)) return;
        if (node.type() != jsonType::_object)
            mapper_detail::fail(std::string("Cannot read a JSON ") + jsonTypeName(node.type()) + " into a record.",
                                root);
        mapper_detail::FieldReader reader{node, root, settings};
        fields(reader, target);
    }

    // Compact JSON of any mappable value (an absent optional writes null).
    template <class T>
    static std::string toText(const T& value, const MapperSettings& settings = {}) {
        std::string out;
        mapper_detail::writeValue(out, value, settings);
        return out;
    }
};

}  // namespace zorvex
