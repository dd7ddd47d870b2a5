#pragma once
// HMAC-SHA256 (libsodium), for the sandbox signatures the client and the server share.
#include <array>
#include <string_view>

namespace zorvex::store {

using HmacSha256 = std::array<unsigned char, 32>;

// The MAC of `data` under `key`. Throws std::runtime_error when libsodium cannot start.
HmacSha256 hmacSha256(std::string_view data, std::string_view key);

}  // namespace zorvex::store
