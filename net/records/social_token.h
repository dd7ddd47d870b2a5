#pragma once
// Access tokens of the sandbox social network. The sandbox network (the client's test-mode
// social login) signs each token with HMAC-SHA256 under a key that is a server setting; the
// server checks the signature and the expiry before it signs anyone in, so a social account is
// never taken by someone who only knows its public id or e-mail. Both sides link the model, so
// the format lives in one place.
//
// A token is "<payload>.<mac>", both parts unpadded URL-safe Base64; the payload is a version
// line and the four fields below, one per line. Fields may not contain a line break.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorvex::social {

struct SocialToken {
    std::string userId;  // the network's id of the player
    std::string name;    // the name the player shows on the network
    std::string email;
    std::int64_t expiresMs = 0;  // Unix time in milliseconds

    bool operator==(const SocialToken&) const = default;
};

// Signs `token` under `key`. Throws std::invalid_argument for an empty key, an empty user id or
// a field with a line break.
std::string signSocialToken(const SocialToken& token, std::string_view key);

enum class TokenCheck { Good, Forged, Expired };

struct CheckedToken {
    TokenCheck check = TokenCheck::Forged;
    SocialToken token;  // only when Good
};

// Forged: malformed, signed under another key, or an empty key. Expired: a good signature whose
// expiry is not after `nowMs`.
CheckedToken verifySocialToken(std::string_view token, std::string_view key, std::int64_t nowMs);

}  // namespace zorvex::social
