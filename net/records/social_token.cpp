/*
 * Signs social tokens and checks them against a key and the caller's clock. The signed text is a
 * version line, the user id, name, email and expiry, in an order both functions share. Checking
 * goes from size and shape to the MAC, then the fields, and the expiry last, so Expired is
 * reported only for a well-formed token with a matching signature.
 */
#include "net/records/social_token.h"

#include <sodium.h>

#include <charconv>
#include <stdexcept>
#include <vector>

#include "net/records/hmac.h"

namespace zorvex::social {
namespace {

// Differs from the receipts' version line, so a sandbox receipt is refused here even if both were
// signed under one key.
constexpr std::string_view kVersionLine = "zorvex-sandbox-social-1";

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

std::string signSocialToken(const SocialToken& token, std::string_view key) {
    if (key.empty()) throw std::invalid_argument("the sandbox social key is empty");
    // Only the user id is required; an empty name or email still takes up its line, which keeps
    // the count at five.
    if (token.userId.empty()) throw std::invalid_argument("a social token needs a user id");
    if (hasLineBreak(token.userId) || hasLineBreak(token.name) || hasLineBreak(token.email)) {
        throw std::invalid_argument("a social token field holds a line break");
    }
    std::string payload(kVersionLine);
    payload += '\n' + token.userId + '\n' + token.name + '\n' + token.email + '\n' + std::to_string(token.expiresMs);
    const store::HmacSha256 mac = store::hmacSha256(payload, key);
    return store::toBase64Url(payload) +
           '.' + store::toBase64Url(std::string_view(reinterpret_cast<const char*>(mac.data()), mac.size()));
}

CheckedToken verifySocialToken(std::string_view text, std::string_view key, std::int64_t nowMs) {
    // Starts out as Forged with an empty token, so each early return below reports Forged without
    // setting anything.
    CheckedToken out;
    if (key.empty() || text.size() > 4096) return out;
    const auto dot = text.find('.');
    if (dot == std::string_view::npos) return out;
    const std::optional<std::string> payload = store::fromBase64Url(text.substr(0, dot));
    const std::optional<std::string> mac = store::fromBase64Url(text.substr(dot + 1));
    if (!payload || !mac || mac->size() != crypto_auth_hmacsha256_BYTES) return out;
    const store::HmacSha256 expected = store::hmacSha256(*payload, key);
    if (sodium_memcmp(expected.data(), mac->data(), expected.size()) != 0) return out;

    // Signed by the network: now read the fields.
    std::vector<std::string_view> lines;
    // The lines are views into the decoded payload, which has to outlive them; the assignments to
    // t copy the text out.
    std::string_view rest = *payload;
    for (;;) {
        const auto nl = rest.find('\n');
        lines.push_back(rest.substr(0, nl));
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    // The empty user id is refused on reading as well as on signing.
    if (lines.size() != 5 || lines[0] != kVersionLine || lines[1].empty()) return out;
    SocialToken t;
    t.userId = lines[1];
    t.name = lines[2];
    t.email = lines[3];
    const auto e = lines[4];
    auto [ptr, ec] = std::from_chars(e.data(), e.data() + e.size(), t.expiresMs);
    if (e.empty() || ec != std::errc() || ptr != e.data() + e.size()) return out;
    // The expiry instant itself is too late: with expiresMs 1000, a nowMs of 999 is Good and 1000
    // is Expired. The token's fields are not handed back in that case.
    if (t.expiresMs <= nowMs) {
        out.check = TokenCheck::Expired;
        return out;
    }
    out.check = TokenCheck::Good;
    out.token = std::move(t);
    return out;
}

}  // namespace zorvex::social
