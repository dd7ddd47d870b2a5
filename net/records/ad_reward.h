#pragma once
// Rewards of the sandbox ad network. When a player earns a reward (a rewarded video watched to
// its end, an interstitial shown in return for a free undo), the ad network signs a reward
// callback, as real networks' server-side verification does: HMAC-SHA256 over the user id, the
// ad unit, the network's transaction id and the time, under a key the ad network and the game
// server share (a server setting; the development value is in the local-mode settings). The
// client forwards the callback with its reward request; the server credits only a callback
// whose signature is good, once per transaction id. Both sides link the model, so the format
// lives in one place.
#include <cstdint>
#include <string>
#include <string_view>

namespace zorvex::ads {

struct AdReward {
    std::string userId;         // the game's user id the SDK was given (never the user key)
    std::string adUnit;         // the ad unit that paid out
    std::string transactionId;  // the network's id of this reward, unique per reward
    std::int64_t timeMs = 0;    // when the network granted it (UTC milliseconds)

    bool operator==(const AdReward&) const = default;
};

// The signature of `reward` under `key`: 64 lower-case hex characters. Throws
// std::invalid_argument for an empty key or a field with a line break.
std::string signAdReward(const AdReward& reward, std::string_view key);

// Whether `signature` is the signature of `reward` under `key` (false for an empty key, a
// field with a line break, or anything malformed). Compares in constant time.
bool verifyAdReward(const AdReward& reward, std::string_view signature, std::string_view key);

}  // namespace zorvex::ads
