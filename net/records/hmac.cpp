#include "net/records/hmac.h"

#include <sodium.h>

#include <stdexcept>

namespace zorvex::store {

static_assert(crypto_auth_hmacsha256_BYTES == 32);

HmacSha256 hmacSha256(std::string_view data, std::string_view key) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    HmacSha256 mac{};
    crypto_auth_hmacsha256_final(&state, mac.data());
    sodium_memzero(&state, sizeof state);
    return mac;
}

}  // namespace zorvex::store
