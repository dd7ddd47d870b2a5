/*
 * Wraps libsodium for keyed MACs and for carrying bytes as text. Each function calls sodium_init
 * itself, which may be repeated, so callers need no setup step. MACs are raw bytes; encoding them
 * is a separate call.
 */
#include "net/records/hmac.h"

#include <sodium.h>

#include <stdexcept>

namespace zorvex::store {

// The final call writes this many bytes into the fixed 32-byte array.
static_assert(crypto_auth_hmacsha256_BYTES == 32);

HmacSha256 hmacSha256(std::string_view data, std::string_view key) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    HmacSha256 mac{};
    crypto_auth_hmacsha256_final(&state, mac.data());
    // Wipes state derived from the key; sodium_memzero is not optimised away as a plain memset
    // might be.
    sodium_memzero(&state, sizeof state);
    return mac;
}

namespace {
constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
}

std::string toBase64Url(std::string_view bytes) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    std::string out(sodium_base64_encoded_len(bytes.size(), kVariant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), kVariant);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

std::optional<std::string> fromBase64Url(std::string_view text) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    // An upper bound, trimmed below: 4 characters reserve 6 bytes and decode to 3.
    std::string out(text.size() * 3 / 4 + 3, '\0');
    std::size_t size = 0;
    const char* end = nullptr;
    // Given `end`, libsodium stops at the first foreign character and can still report success, so
    // the end position must be compared too.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &size, &end, kVariant) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(size);
    return out;
}

}  // namespace zorvex::store
