#pragma once
// Token buckets by key (an address, a user key, a user name): each key may spend `burst`
// requests at once and gets `perSecond` back each second. Thread-safe; the table forgets keys
// whose bucket has filled up again, so it stays bounded by the keys active in the last
// burst / perSecond seconds (and by `maxKeys`: past that, the fullest buckets go first).
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zorvex::server {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    // perSecond 0: every request is allowed.
    RateLimiter(double perSecond, double burst, std::size_t maxKeys = 200000);

    // Takes one token from `key`'s bucket; false (nothing taken) when it is empty.
    bool allow(std::string_view key, Clock::time_point now = Clock::now());
    bool enabled() const { return perSecond_ > 0; }
    std::size_t keys() const;

private:
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    double refilled(const Bucket& b, Clock::time_point now) const;
    void prune(Clock::time_point now);

    double perSecond_;
    double burst_;
    std::size_t maxKeys_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    Clock::time_point lastPrune_{};
};

}  // namespace zorvex::server
