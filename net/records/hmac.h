#pragma once
// HMAC-SHA256 (libsodium), for the sandbox signatures the client and the server share.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zorvex::store {

using HmacSha256 = std::array<unsigned char, 32>;

// The MAC of `data` under `key`. Throws std::runtime_error when libsodium cannot start.
HmacSha256 hmacSha256(std::string_view data, std::string_view key);

// Unpadded URL-safe Base64, the form the sandbox signatures travel in.
std::string toBase64Url(std::string_view bytes);
// The bytes of `text`; nullopt when it is not unpadded URL-safe Base64 throughout.
std::optional<std::string> fromBase64Url(std::string_view text);

}  // namespace zorvex::store
