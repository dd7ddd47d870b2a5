#include "server/accounts/login_throttle.h"

#include <algorithm>

namespace zorvex::server {
namespace {

// Counts kept before the expired ones are swept out (a flood of names or addresses cannot grow
// the maps without bound: a sweep keeps only counts still inside their window). The next sweep
// waits until the map has doubled, so sweeping stays cheap however many counts are live.
constexpr std::size_t kSweepAt = 50'000;

}  // namespace

std::int64_t LoginThrottle::wait(Count& c, int lockFailures, std::int64_t nowMs) const {
    if (c.failures == 0) return 0;
    if (nowMs - c.lastMs >= settings_.lockMs) {
        c = {};
        return 0;
    }
    if (c.failures >= lockFailures) return c.lastMs + settings_.lockMs - nowMs;
    if (c.failures < settings_.freeFailures) return 0;
    std::int64_t delay = settings_.firstDelayMs;
    for (int i = settings_.freeFailures; i < c.failures && delay < settings_.maxDelayMs; ++i) delay *= 2;
    delay = std::min(delay, settings_.maxDelayMs);
    return std::max<std::int64_t>(0, c.lastMs + delay - nowMs);
}

void LoginThrottle::prune(Counts& counts, std::int64_t nowMs) {
    if (counts.map.size() < std::max(kSweepAt, counts.sweepAt)) return;
    std::erase_if(counts.map, [&](const auto& entry) { return nowMs - entry.second.lastMs >= settings_.lockMs; });
    counts.sweepAt = 2 * counts.map.size();
}

std::int64_t LoginThrottle::begin(const std::string& nameKey, const std::string& address, std::int64_t nowMs) {
    std::lock_guard lock(mutex_);
    prune(names_, nowMs);
    prune(addresses_, nowMs);
    Count& name = names_.map[nameKey];
    // Without an address (none is known) only the name is counted.
    Count* from = address.empty() ? nullptr : &addresses_.map[address];
    std::int64_t waitMs = wait(name, settings_.nameLockFailures, nowMs);
    if (from) waitMs = std::max(waitMs, wait(*from, settings_.addressLockFailures, nowMs));
    if (waitMs > 0) return waitMs;
    for (Count* c : {&name, from}) {
        if (!c) continue;
        ++c->failures;
        c->lastMs = nowMs;
    }
    return 0;
}

void LoginThrottle::succeeded(const std::string& nameKey, const std::string& address) {
    std::lock_guard lock(mutex_);
    names_.map.erase(nameKey);
    auto from = addresses_.map.find(address);
    if (from != addresses_.map.end() && from->second.failures > 0) --from->second.failures;
}

}  // namespace zorvex::server
