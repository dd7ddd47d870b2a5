/*
 * Builds, reads and changes JSON trees through light handles, each a node pointer plus a share in
 * the document that owns the node. Undefined, null, true and false are constants without an owner,
 * so their handles carry no document. Changes go through adopt(), or create the value in the
 * container's own document, and then through setMember() or pushElement(), which grow the child
 * block. Most readers answer a wrong type or index with a neutral value, while _get, _set and
 * _push throw JsonError.
 */
#include "platform/json/json.h"

#include <cmath>
#include <string>

#include "platform/json/json_node.h"
#include "platform/log.h"

namespace zorvex {

using json_detail::Document;
using json_detail::Member;
using json_detail::Node;

const char* jsonTypeName(jsonType type) {
    switch (type) {
        case jsonType::_object: return "_object";
        case jsonType::_array: return "_array";
        case jsonType::_undefined: return "_undefined";
        case jsonType::_null: return "_null";
        case jsonType::_number: return "_number";
        case jsonType::_string: return "_string";
        case jsonType::_boolean: return "_boolean";
    }
    return "_unknown";
}

namespace {

// Writes the whole node after the message, so an error on a large tree carries a long text. It
// does not return, which lets callers go on without an else.
[[noreturn]] void modelError(std::string_view message, const json& node) {
    std::string text = "json error -- ";
    text += message;
    text += '\n';
    text += node.toString();
    throw JsonError(text);
}

// The node stored in out belongs to the new document, so it is usable only while the returned
// handle or another share keeps that document alive.
json freshDocument(jsonType type, Node** out) {
    auto doc = std::make_shared<Document>();
    Node* n = doc->newNode(type);
    *out = n;
    return Document::handle(std::move(doc), n);
}

// The node `value` as it may be linked into a container owned by `target`: constants and nodes of
// the same document as they are, containers of another document shared (and their document kept
// alive), plain values of another document copied.
Node* adopt(Document* target, const Node* value) {
    Node* v = const_cast<Node*>(value);
    // A null owner marks a constant, which can be linked into several documents without a copy.
    if (v->owner == target || v->owner == nullptr) return v;
    if (v->isContainer()) {
        // The container is linked, not cloned: a later change through either tree shows in both.
        // Without keepAlive() the link would dangle once the last handle on the source document
        // went away.
        target->keepAlive(v->owner);
        return v;
    }
    if (v->type == jsonType::_string) return target->newString(v->str());
    Node* copy = target->newNode(v->type);
    copy->number = v->number;
    return copy;
}

// Replaces the value in place when the key exists, so the member keeps its position; otherwise
// appends, which keeps members in insertion order.
void setMember(Node* object, std::string_view key, Node* value) {
    int i = json_detail::findMember(object, key);
    if (i >= 0) {
        object->members[i].value = value;
        return;
    }
    Document* doc = object->owner;
    json_detail::ChildHeader* header = object->header();
    const std::uint32_t capacity = header ? header->capacity : 0;
    if (object->size == capacity) {
        // Capacity runs 4, 8, 16 and so on, so appending n members copies a number of entries
        // proportional to n.
        const std::uint32_t grown = capacity < 4 ? 4 : capacity * 2;
        auto* members = static_cast<Member*>(doc->newChildren(grown, sizeof(Member)));
        if (object->size) std::memcpy(members, object->members, object->size * sizeof(Member));
        object->members = members;
        // The new block has its own header. Keeping the old pointer would put the index entries
        // below into the block just left behind.
        header = object->header();
    }
    // The key is copied because the caller's view may end before the document does.
    object->members[object->size] = Member{doc->copyText(key), static_cast<std::uint32_t>(key.size()), value};
    ++object->size;
    if (object->size > json_detail::kIndexThreshold) {
        // The index is built past the threshold and rebuilt when members would fill more than half
        // its slots. With 64 slots (mask 63), 32 members fit, since 64 is not above 64; the 33rd
        // gives 66 and rebuilds. The free half also guarantees that the probe below finds an empty
        // slot.
        if (!header->index || object->size * 2 > header->indexMask + 1) {
            doc->buildIndex(object, 0);
        } else {
            const std::uint32_t mask = header->indexMask;
            // Linear probing from the hashed slot, wrapping at the mask. A slot holds the position
            // plus one, because 0 means free: the member at position 9 is stored as 10, which is
            // size after the increment above.
            std::uint32_t s = static_cast<std::uint32_t>(json_detail::hashKey(key.data(), key.size())) & mask;
            while (header->index[s] != 0) s = (s + 1) & mask;
            header->index[s] = object->size;
        }
    }
}

// Grows like setMember() but needs no index. Five pushes onto an empty array allocate 4 slots,
// then 8; only pointers move, so handles on the elements stay good.
void pushElement(Node* array, Node* value) {
    Document* doc = array->owner;
    json_detail::ChildHeader* header = array->header();
    const std::uint32_t capacity = header ? header->capacity : 0;
    if (array->size == capacity) {
        const std::uint32_t grown = capacity < 4 ? 4 : capacity * 2;
        auto* elements = static_cast<Node**>(doc->newChildren(grown, sizeof(Node*)));
        if (array->size) std::memcpy(elements, array->elements, array->size * sizeof(Node*));
        array->elements = elements;
    }
    array->elements[array->size++] = value;
}

std::string loose(const Node* n) {
    std::string out;
    json_detail::writeLoose(out, n);
    return out;
}

}  // namespace

// Points at the undefined constant rather than at null, so the readers can use node_ without a
// check.
json::json() : node_(json_detail::builtinUndefined()) {}

json json::_object() {
    Node* n;
    return freshDocument(jsonType::_object, &n);
}

json json::_array() {
    Node* n;
    return freshDocument(jsonType::_array, &n);
}

json json::_string(std::string_view s) {
    Node* n;
    json j = freshDocument(jsonType::_string, &n);
    n->text = n->owner->copyText(s);
    n->size = static_cast<std::uint32_t>(s.size());
    return j;
}

json json::_number(double d) {
    Node* n;
    json j = freshDocument(jsonType::_number, &n);
    // JSON has no notation for NaN or infinity, so they are stored as 0; NaN_() is therefore an
    // ordinary number 0.
    n->number = std::isfinite(d) ? d : 0.0;
    return j;
}

json json::NaN_() { return _number(0.0); }
json json::_boolean(bool b) { return json(nullptr, b ? json_detail::builtinTrue() : json_detail::builtinFalse()); }
json json::_true() { return _boolean(true); }
json json::_false() { return _boolean(false); }
json json::_null() { return json(nullptr, json_detail::builtinNull()); }
json json::_undefined() { return json(); }

json json::fromString(std::string_view s) {
    // Blank or empty text gives an empty object without reaching the parser. The unsigned cast
    // makes bytes from 0x80 up count as content even where char is signed.
    for (char c : s) {
        if (static_cast<unsigned char>(c) > 32) return JSONParse(s);
    }
    return _object();
}

std::string json::stringify() const {
    std::string out;
    json_detail::writeJson(out, node_);
    return out;
}

std::string json::toString() const { return loose(node_); }

std::string json::json_encode(std::string_view s) {
    std::string out;
    json_detail::appendEncoded(out, s);
    return out;
}

jsonType json::type() const { return node_->type; }

// Strings are not parsed: "12" reads as 0, whereas true reads as 1.
double json::number_value() const {
    if (node_->type == jsonType::_number) return node_->number;
    if (node_->type == jsonType::_boolean) return node_->boolean ? 1.0 : 0.0;
    return 0.0;
}

std::string json::string_value() const {
    switch (node_->type) {
        case jsonType::_string: return std::string(node_->str());
        case jsonType::_boolean: return node_->boolean ? "true" : "false";
        case jsonType::_null: return "null";
        case jsonType::_undefined: return "undefined";
        // Numbers land here as well as containers, so a number gives an empty string and not its
        // digits.
        default: return std::string();
    }
}

bool json::boolean_value() const { return node_->type == jsonType::_boolean && node_->boolean; }

std::size_t json::length() const { return node_->count(); }

int json::indexOf(std::string_view key) const {
    if (node_->type != jsonType::_object) return -1;
    return json_detail::findMember(node_, key);
}

// The view points into the document's text and must not outlive it.
std::string_view json::key(std::size_t i) const {
    if (node_->type != jsonType::_object || i >= node_->size) return {};
    return node_->members[i].name();
}

json json::value(std::size_t i) const {
    if (i >= node_->count()) return json();
    return json(doc_, node_->child(i));
}

// The index is signed so that the -1 of indexOf() can be told from a position. Out of bounds is
// logged; a type mismatch gives undefined silently.
json json::getType(int index, jsonType type) const {
    if (index < 0 || static_cast<std::size_t>(index) >= node_->count()) {
        std::string line = "Out of bounds, index: ";
        line += std::to_string(index);
        line += ", type: ";
        line += jsonTypeName(type);
        Log::error(line);
        return json();
    }
    Node* c = node_->child(static_cast<std::size_t>(index));
    if (c->type != type) return json();
    return json(doc_, c);
}

// A missing or mistyped entry arrives as undefined, so this returns the text "undefined", while
// getNumber() gives 0 and getBoolean() false.
std::string json::getString(int index) const { return getType(index, jsonType::_string).string_value(); }
double json::getNumber(int index) const { return getType(index, jsonType::_number).number_value(); }
bool json::getBoolean(int index) const { return getType(index, jsonType::_boolean).boolean_value(); }

Rect json::getRect(int index) const {
    json o = getObject(index);
    return Rect{static_cast<float>(o.getNumber("x")), static_cast<float>(o.getNumber("y")),
                static_cast<float>(o.getNumber("width")), static_cast<float>(o.getNumber("height"))};
}

Vector2 json::getVector2(int index) const {
    json o = getObject(index);
    return Vector2{static_cast<float>(o.getNumber("x")), static_cast<float>(o.getNumber("y"))};
}

Vector3 json::getVector3(int index) const {
    json o = getObject(index);
    return Vector3{static_cast<float>(o.getNumber("x")), static_cast<float>(o.getNumber("y")),
                   static_cast<float>(o.getNumber("z"))};
}

// The strict way to read an element: an object is refused although it has children, and a bad
// index throws where value() gives undefined.
json json::_get(int index) const {
    if (node_->type != jsonType::_array) modelError("not an array", *this);
    if (index < 0 || static_cast<std::size_t>(index) >= node_->size)
        modelError("index out of bounds: " + std::to_string(index), *this);
    return json(doc_, node_->elements[index]);
}

// The type check must come first: a constant such as undefined has no owner to create nodes in.
// The change shows through every handle on this node.
json& json::_set(std::string_view key, const json& value) {
    if (node_->type != jsonType::_object) modelError("_set called on non-object", *this);
    setMember(node_, key, adopt(node_->owner, value.node_));
    return *this;
}

json& json::_set(std::string_view key, double d) {
    if (node_->type != jsonType::_object) modelError("_set called on non-object", *this);
    setMember(node_, key, node_->owner->newNumber(std::isfinite(d) ? d : 0.0));
    return *this;
}

json& json::_set(std::string_view key, bool b) {
    if (node_->type != jsonType::_object) modelError("_set called on non-object", *this);
    setMember(node_, key, b ? json_detail::builtinTrue() : json_detail::builtinFalse());
    return *this;
}

json& json::_set(std::string_view key, std::string_view s) {
    if (node_->type != jsonType::_object) modelError("_set called on non-object", *this);
    setMember(node_, key, node_->owner->newString(s));
    return *this;
}

// A pushed container stays linked: calling _set on it afterwards also changes what this array
// holds.
json& json::_push(const json& value) {
    if (node_->type != jsonType::_array) modelError("_push called on non-array", *this);
    pushElement(node_, adopt(node_->owner, value.node_));
    return *this;
}

json& json::_push(double d) {
    if (node_->type != jsonType::_array) modelError("_push called on non-array", *this);
    pushElement(node_, node_->owner->newNumber(std::isfinite(d) ? d : 0.0));
    return *this;
}

// Links a shared constant, so a boolean takes no new node in the document.
json& json::_push(bool b) {
    if (node_->type != jsonType::_array) modelError("_push called on non-array", *this);
    pushElement(node_, b ? json_detail::builtinTrue() : json_detail::builtinFalse());
    return *this;
}

json& json::_push(std::string_view s) {
    if (node_->type != jsonType::_array) modelError("_push called on non-array", *this);
    pushElement(node_, node_->owner->newString(s));
    return *this;
}

}  // namespace zorvex
