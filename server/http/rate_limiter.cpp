#include "server/http/rate_limiter.h"

#include <algorithm>
#include <vector>

namespace zorvex::server {

RateLimiter::RateLimiter(double perSecond, double burst, std::size_t maxKeys)
    : perSecond_(std::max(0.0, perSecond)), burst_(std::max(1.0, burst)), maxKeys_(std::max<std::size_t>(16, maxKeys)) {}

double RateLimiter::refilled(const Bucket& b, Clock::time_point now) const {
    const double seconds = std::chrono::duration<double>(now - b.at).count();
    return std::min(burst_, b.tokens + std::max(0.0, seconds) * perSecond_);
}

bool RateLimiter::allow(std::string_view key, Clock::time_point now) {
    if (!enabled()) return true;
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(std::string(key));
    if (it == buckets_.end()) {
        if (buckets_.size() >= maxKeys_ || now - lastPrune_ > std::chrono::seconds(10)) prune(now);
        it = buckets_.emplace(std::string(key), Bucket{burst_, now}).first;
    }
    Bucket& b = it->second;
    b.tokens = refilled(b, now);
    b.at = now;
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

std::size_t RateLimiter::keys() const {
    std::lock_guard lock(mutex_);
    return buckets_.size();
}

void RateLimiter::prune(Clock::time_point now) {
    lastPrune_ = now;
    // A full bucket is the same as no bucket.
    std::erase_if(buckets_, [&](const auto& kv) { return refilled(kv.second, now) >= burst_; });
    if (buckets_.size() < maxKeys_) return;
    // Still full (a flood of distinct keys): drop the fuller half. Each of them may then spend
    // one more burst, which bounds what a flood of new keys gains.
    std::vector<std::pair<double, std::string>> byTokens;
    byTokens.reserve(buckets_.size());
    for (const auto& [k, b] : buckets_) byTokens.emplace_back(refilled(b, now), k);
    const auto half = byTokens.begin() + static_cast<std::ptrdiff_t>(byTokens.size() / 2);
    std::nth_element(byTokens.begin(), half, byTokens.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto it = byTokens.begin(); it != half; ++it) buckets_.erase(it->second);
}

}  // namespace zorvex::server
