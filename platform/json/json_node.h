#pragma once
// Inside of the JSON model: nodes and the document arena that owns them. Only the json sources
// include this.
//
// A document owns every node, child array and string it holds in a few large blocks, freed
// together when the last handle to the document goes. Nodes never move, so handles stay valid
// while members are added. A document that holds a container of another document keeps that
// document alive (`deps`).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "platform/json/json.h"

namespace zorvex::json_detail {

struct Node;

struct Member {
    const char* key;
    std::uint32_t keySize;
    Node* value;
    std::string_view name() const { return {key, keySize}; }
};

// Stored right before the child array of a container.
struct ChildHeader {
    std::uint32_t capacity;
    std::uint32_t indexMask;  // slot count - 1 of the key index; 0 without one
    std::uint32_t* index;     // open-addressing slots (member position + 1; 0 empty), or null
};

struct Node {
    jsonType type;
    std::uint32_t size = 0;  // bytes of a string, members of an object, elements of an array
    union {
        double number;
        bool boolean;
        const char* text;
        Member* members;
        Node** elements;
    };
    Document* owner = nullptr;  // null for the built-in constant nodes

    constexpr explicit Node(jsonType t) : type(t), number(0) {}
    constexpr Node(jsonType t, bool b) : type(t), boolean(b) {}

    bool isContainer() const { return type == jsonType::_object || type == jsonType::_array; }
    std::size_t count() const { return isContainer() ? size : 0; }
    Node* child(std::size_t i) const { return type == jsonType::_object ? members[i].value : elements[i]; }
    ChildHeader* header() const {
        void* first = type == jsonType::_object ? static_cast<void*>(members) : static_cast<void*>(elements);
        return first ? reinterpret_cast<ChildHeader*>(static_cast<char*>(first) - sizeof(ChildHeader)) : nullptr;
    }
    std::string_view str() const { return {text, size}; }
};

// Objects with more members than this get a hash index of their names.
inline constexpr std::uint32_t kIndexThreshold = 12;

std::uint64_t hashKey(const char* data, std::size_t size);

// The shared constant nodes (never changed: they are not containers).
Node* builtinUndefined();
Node* builtinNull();
Node* builtinTrue();
Node* builtinFalse();

struct Document : std::enable_shared_from_this<Document> {
    Document() : cur_(inline_), end_(inline_ + sizeof inline_) {}
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    void* allocate(std::size_t n) {
        n = (n + 7) & ~std::size_t{7};
        if (static_cast<std::size_t>(end_ - cur_) < n) return grow(n);
        void* p = cur_;
        cur_ += n;
        return p;
    }
    // Size of the next block to fetch (a parse knows roughly how much it needs).
    void expect(std::size_t bytes) { nextBlock_ = bytes; }

    Node* newNode(jsonType t) {
        Node* n = new (allocate(sizeof(Node))) Node(t);
        n->owner = this;
        return n;
    }
    Node* newNumber(double d) {
        Node* n = newNode(jsonType::_number);
        n->number = d;
        return n;
    }
    Node* newString(std::string_view s);
    const char* copyText(std::string_view s);

    // A child array for `capacity` entries of `entrySize` bytes, its header filled in.
    void* newChildren(std::uint32_t capacity, std::size_t entrySize);
    // Builds (or rebuilds) the key index of an object node owned by this document.
    void buildIndex(Node* object, std::uint32_t minimumSlots);

    void keepAlive(Document* other);

    std::vector<std::shared_ptr<Document>> deps;

    static json handle(std::shared_ptr<Document> doc, Node* node) { return json(std::move(doc), node); }

private:
    void* grow(std::size_t n);

    struct Block {
        Block* next;
    };
    char* cur_;
    char* end_;
    Block* blocks_ = nullptr;
    std::size_t nextBlock_ = 1024;
    alignas(8) char inline_[160];
};

// Looks a member up by name; -1 when absent. The node must be an object.
int findMember(const Node* object, std::string_view key);

// Writers shared by stringify and toString.
void appendNumber(std::string& out, double d);
void appendEncoded(std::string& out, std::string_view s);
void writeJson(std::string& out, const Node* n);
void writeLoose(std::string& out, const Node* n);

}  // namespace zorvex::json_detail
