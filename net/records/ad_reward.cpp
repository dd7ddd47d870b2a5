/*
 * Signs ad rewards with HMAC-SHA256 and checks such signatures. Both directions build the signed
 * text in macOf, so they cannot drift apart. Bad input makes signing throw, while verifying just
 * returns false.
 */
#include "net/records/ad_reward.h"

#include "net/records/hmac.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace zorvex::ads {
namespace {

constexpr std::string_view kVersionLine = "zorvex-ad-reward-1";

using Mac = store::HmacSha256;

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Line breaks separate the signed fields, so one inside a field would let user "a\nb" with unit
// "c" and user "a" with unit "b\nc" run together.
bool wellFormed(const AdReward& r) {
    return !hasLineBreak(r.userId) && !hasLineBreak(r.adUnit) && !hasLineBreak(r.transactionId);
}

Mac macOf(const AdReward& r, std::string_view key) {
    std::string payload(kVersionLine);
    payload += '\n' + r.userId + '\n' + r.adUnit + '\n' + r.transactionId + '\n' + std::to_string(r.timeMs);
    return store::hmacSha256(payload, key);
}

}  // namespace

std::string signAdReward(const AdReward& reward, std::string_view key) {
    if (key.empty()) throw std::invalid_argument("the ad network's reward key is empty");
    if (!wellFormed(reward)) throw std::invalid_argument("an ad reward field holds a line break");
    const Mac mac = macOf(reward, key);
    // The extra byte holds the terminating zero sodium writes; the resize below drops it.
    std::string hex(mac.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), mac.data(), mac.size());
    hex.resize(mac.size() * 2);
    return hex;
}

bool verifyAdReward(const AdReward& reward, std::string_view signature, std::string_view key) {
    if (key.empty() || !wellFormed(reward) || signature.size() != crypto_auth_hmacsha256_BYTES * 2) return false;
    Mac given{};
    std::size_t size = 0;
    const char* end = nullptr;
    // Decoding can stop early at a non-hex character, so both the byte count and the end position
    // are checked.
    if (sodium_hex2bin(given.data(), given.size(), signature.data(), signature.size(), nullptr, &size, &end) != 0 ||
        size != given.size() || end != signature.data() + signature.size()) {
        return false;
    }
    const Mac expected = macOf(reward, key);
    // Compares in constant time, so timing does not reveal how many bytes matched.
    return sodium_memcmp(expected.data(), given.data(), expected.size()) == 0;
}

}  // namespace zorvex::ads
