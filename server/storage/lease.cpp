#include "server/storage/lease.h"

#include <chrono>

#include "server/storage/storage.h"

namespace zorvex::server {

Lease::Lease(std::string name, std::string holder, std::int64_t ttlMs, std::function<std::int64_t()> wallMs)
    : name_(std::move(name)), holder_(std::move(holder)), ttlMs_(ttlMs), wallMs_(std::move(wallMs)) {}

std::int64_t Lease::now() const {
    if (wallMs_) return wallMs_();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool Lease::holdIn(StoreTx& tx) {
    const std::int64_t t = now();
    // Ours, or lapsed: the row lock taken here is held to the commit.
    std::int64_t changed = tx.exec("UPDATE leases SET holder = ?, expires_ms = ? WHERE name = ? AND (holder = ? OR expires_ms <= ?)",
                                   {holder_, t + ttlMs_, name_, holder_, t});
    // Never taken by anyone: the first to insert the row holds it; a racing insert is ignored.
    if (changed == 0 && !tx.one("SELECT 1 FROM leases WHERE name = ?", {name_})) {
        changed = tx.exec("INSERT OR IGNORE INTO leases (name, holder, expires_ms) VALUES (?, ?, ?)",
                          {name_, holder_, t + ttlMs_});
    }
    renewedMs_.store(changed == 1 ? t : 0);
    return changed == 1;
}

bool Lease::takeable(StoreTx& tx) const {
    const auto row = tx.one("SELECT holder, expires_ms FROM leases WHERE name = ?", {name_});
    return !row || row->text(0) == holder_ || row->i64(1) <= now();
}

void Lease::releaseIn(StoreTx& tx) {
    tx.exec("UPDATE leases SET expires_ms = 0 WHERE name = ? AND holder = ?", {name_, holder_});
    renewedMs_.store(0);
}

bool Lease::held() const {
    const std::int64_t renewed = renewedMs_.load();
    // A margin for the commit that made the renewal, and for clocks that drift a little.
    return renewed != 0 && now() < renewed + ttlMs_ - ttlMs_ / 5;
}

bool Lease::renewDue() const {
    const std::int64_t renewed = renewedMs_.load();
    return renewed == 0 || now() >= renewed + ttlMs_ / 3;
}

}  // namespace zorvex::server
