/*
 * Hex strings, digit strings and codes come fresh from the system generator, while a game's
 * numbers are computed from its seed and a position and leave no state behind. Both paths first go
 * through the same one-time libsodium set-up. A seed made here is hex text, which the draw decodes
 * back into a cipher key.
 */
#include "server/core/random.h"

#include <sodium.h>

#include <mutex>
#include <stdexcept>

namespace zorvex::server {

void ensureSodium() {
    static std::once_flag once;
    // If the set-up throws, the flag stays unset and the next caller tries again. sodium_init
    // returns 1 when already initialised, so only a negative result is a failure.
    std::call_once(once, [] {
        if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
    });
}

std::string randomHex(std::size_t bytes) {
    ensureSodium();
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    // sodium_bin2hex also writes a closing NUL: 2 bytes need a buffer of 5, and pop_back then
    // leaves 4 characters.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
    hex.pop_back();
    sodium_memzero(raw.data(), raw.size());
    return hex;
}

std::string randomDigits(std::size_t count) {
    ensureSodium();
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<char>('0' + randombytes_uniform(10)));
    return out;
}

std::string randomCode(std::size_t count) {
    ensureSodium();
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(alphabet[randombytes_uniform(static_cast<std::uint32_t>(alphabet.size()))]);
    }
    return out;
}

std::string GameNumbers::newSeed() { return randomHex(crypto_stream_chacha20_ietf_KEYBYTES); }

int GameNumbers::draw(std::string_view seedHex, std::int64_t index) {
    ensureSodium();
    unsigned char key[crypto_stream_chacha20_ietf_KEYBYTES];
    std::size_t keyLen = 0;
    // A seed of 62 hex digits decodes without error but fills only 31 bytes, so the length is
    // checked too.
    if (sodium_hex2bin(key, sizeof key, seedHex.data(), seedHex.size(), nullptr, &keyLen, nullptr) != 0 ||
        keyLen != sizeof key) {
        throw std::invalid_argument("bad game seed");
    }
    // Each draw gets its own nonce; a rejected 32-bit word (to keep the result unbiased) moves on
    // to the next word of the same block, and further blocks when needed.
    unsigned char nonce[crypto_stream_chacha20_ietf_NONCEBYTES] = {};
    auto idx = static_cast<std::uint64_t>(index);
    // The index goes in low byte first: 258 gives nonce bytes 2, 1, 0 and so on. Changing this
    // layout would change the numbers of games already under way.
    for (int i = 0; i < 8; ++i) nonce[i] = static_cast<unsigned char>(idx >> (8 * i));
    constexpr std::uint32_t limit = 4294967000u;  // largest multiple of 1000 below 2^32
    for (std::uint32_t block = 0;; ++block) {
        unsigned char out[64];
        // XOR with zeros leaves the bare key stream.
        crypto_stream_chacha20_ietf_xor_ic(out, std::array<unsigned char, 64>{}.data(), sizeof out, nonce, block, key);
        for (int w = 0; w < 16; ++w) {
            const std::uint32_t v = static_cast<std::uint32_t>(out[4 * w]) | (static_cast<std::uint32_t>(out[4 * w + 1]) << 8) |
                                    (static_cast<std::uint32_t>(out[4 * w + 2]) << 16) |
                                    (static_cast<std::uint32_t>(out[4 * w + 3]) << 24);
            // The top 296 values would favour the low results, so they are skipped. A word of
            // 1234567 gives 567 + 1 = 568.
            if (v < limit) {
                sodium_memzero(key, sizeof key);
                return static_cast<int>(v % 1000u) + 1;
            }
        }
    }
}

}  // namespace zorvex::server
