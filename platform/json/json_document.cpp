/*
 * Supplies the memory behind JSON documents and finds object members by name. Requests are cut
 * from the current block, at first a buffer inside the document itself; when one does not fit,
 * grow() links in a new block, and nothing is freed before the document goes. An object's name
 * index lives in that same memory: buildIndex() fills it and findMember() probes it, so both must
 * derive slots from hashKey() in the same way.
 */
#include <cstdlib>
#include <random>

#include "platform/json/json_node.h"

namespace zorvex::json_detail {
namespace {

// The constexpr constructors let these be set up before any dynamic initialiser runs, so handles
// made during start-up can already point at them.
Node g_undefined(jsonType::_undefined);
Node g_null(jsonType::_null);
Node g_true(jsonType::_boolean, true);
Node g_false(jsonType::_boolean, false);

// A per-process seed so that member names cannot be chosen to collide in the key index.
std::uint64_t makeSeed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device() ^ 0x9E3779B97F4A7C15ull;
}

inline std::uint64_t mix(std::uint64_t h) {
    // The shifts carry high bits down, which matters because the index picks a slot from the low
    // bits alone.
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return h;
}

}  // namespace

Node* builtinUndefined() { return &g_undefined; }
Node* builtinNull() { return &g_null; }
Node* builtinTrue() { return &g_true; }
Node* builtinFalse() { return &g_false; }

std::uint64_t hashKey(const char* data, std::size_t size) {
    // Drawn once, on first use, and then fixed: a new seed would make existing indexes
    // unsearchable.
    static const std::uint64_t seed = makeSeed();
    // The length goes in because the tail is padded with zeros: without it "a" and "a" plus a NUL
    // byte would hash alike.
    std::uint64_t h = seed ^ (size * 0x9E3779B97F4A7C15ull);
    while (size >= 8) {
        std::uint64_t w;
        std::memcpy(&w, data, 8);
        h = mix(h ^ w) * 0x94D049BB133111EBull;
        data += 8;
        size -= 8;
    }
    std::uint64_t w = 0;
    if (size) std::memcpy(&w, data, size);  // an empty name may come without any storage
    return mix(mix(h ^ w) + seed);
}

Document::~Document() {
    // A document built in code holds the documents of the containers put into it, and they hold
    // theirs: a chain as long as the nesting is deep. Release it here, one document after
    // another, rather than by recursion through each destructor.
    std::vector<std::shared_ptr<Document>> held = std::move(deps);
    while (!held.empty()) {
        std::shared_ptr<Document> next = std::move(held.back());
        held.pop_back();
        // With A holding B and B holding C, C moves into `held` before B is destroyed, so B's
        // destructor finds nothing to recurse into. A document with other owners merely loses this
        // reference.
        if (next.use_count() == 1) {
            // The last owner: take what it holds, so that it goes with nothing left to release.
            for (auto& d : next->deps) held.push_back(std::move(d));
            next->deps.clear();
        }
    }
    Block* b = blocks_;
    while (b) {
        Block* next = b->next;
        std::free(b);
        b = next;
    }
}

void* Document::grow(std::size_t n) {
    std::size_t size = nextBlock_;
    // An oversized request gets a block of its own size; whatever was left in the previous block
    // is not used again.
    if (size < n + sizeof(Block)) size = n + sizeof(Block);
    nextBlock_ = size < (std::size_t{64} << 20) ? size * 2 : size;
    auto* block = static_cast<Block*>(std::malloc(size));
    if (!block) throw std::bad_alloc();
    block->next = blocks_;
    blocks_ = block;
    char* start = reinterpret_cast<char*>(block) + ((sizeof(Block) + 7) & ~std::size_t{7});
    cur_ = start + n;
    end_ = reinterpret_cast<char*>(block) + size;
    return start;
}

const char* Document::copyText(std::string_view s) {
    // The result has no terminating NUL, so the length must be stored beside it.
    if (s.empty()) return "";
    // Sizes are kept in 32 bits.
    if (s.size() > 0xFFFFFFFFu) throw JsonError("json error -- text too long");
    char* p = static_cast<char*>(allocate(s.size()));
    std::memcpy(p, s.data(), s.size());
    return p;
}

Node* Document::newString(std::string_view s) {
    Node* n = newNode(jsonType::_string);
    n->text = copyText(s);
    n->size = static_cast<std::uint32_t>(s.size());
    return n;
}

void* Document::newChildren(std::uint32_t capacity, std::size_t entrySize) {
    char* p = static_cast<char*>(allocate(sizeof(ChildHeader) + capacity * entrySize));
    auto* header = reinterpret_cast<ChildHeader*>(p);
    header->capacity = capacity;
    header->indexMask = 0;
    header->index = nullptr;
    // Points at the first entry, just past the header, because Node::header() steps back by that
    // distance. The entries are still uninitialised.
    return p + sizeof(ChildHeader);
}

void Document::buildIndex(Node* object, std::uint32_t minimumSlots) {
    // A power of two lets `mask` replace a division, and at least half the slots stay empty, so
    // probing ends. 13 members need 26 slots and get 32.
    std::uint32_t slots = 16;
    while (slots < minimumSlots || slots < object->size * 2) slots *= 2;
    auto* index = static_cast<std::uint32_t*>(allocate(slots * sizeof(std::uint32_t)));
    std::memset(index, 0, slots * sizeof(std::uint32_t));
    const std::uint32_t mask = slots - 1;
    // Names are not compared here, so they must already be unique. The object needs a child array,
    // since the index is recorded in its header.
    for (std::uint32_t i = 0; i < object->size; ++i) {
        const Member& m = object->members[i];
        std::uint32_t s = static_cast<std::uint32_t>(hashKey(m.key, m.keySize)) & mask;
        while (index[s] != 0) s = (s + 1) & mask;
        index[s] = i + 1;
    }
    ChildHeader* header = object->header();
    header->index = index;
    header->indexMask = mask;
}

void Document::keepAlive(Document* other) {
    if (other == this || other == nullptr) return;
    // Looks only at the latest entry, which covers runs of insertions from one document; an
    // earlier duplicate just costs an extra reference.
    if (!deps.empty() && deps.back().get() == other) return;
    deps.push_back(other->shared_from_this());
}

int findMember(const Node* object, std::string_view key) {
    const std::uint32_t n = object->size;
    if (n == 0) return -1;
    const ChildHeader* header = object->header();
    if (header->index) {
        const std::uint32_t mask = header->indexMask;
        std::uint32_t s = static_cast<std::uint32_t>(hashKey(key.data(), key.size())) & mask;
        // An empty slot ends the run of collisions, proving the name absent.
        while (std::uint32_t slot = header->index[s]) {
            const Member& m = object->members[slot - 1];
            // The empty() test keeps memcmp away from the null pointer an empty view may carry.
            if (m.keySize == key.size() && (key.empty() || std::memcmp(m.key, key.data(), key.size()) == 0))
                return static_cast<int>(slot - 1);
            s = (s + 1) & mask;
        }
        return -1;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const Member& m = object->members[i];
        if (m.keySize == key.size() && (key.empty() || std::memcmp(m.key, key.data(), key.size()) == 0))
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace zorvex::json_detail
