#include "server/accounts/login_throttle.h"

#include <algorithm>
#include <vector>

#include "server/storage/storage.h"

namespace zorvex::server {

std::int64_t LoginThrottle::wait(Count& c, int lockFailures, std::int64_t nowMs) const {
    if (c.failures == 0) return 0;
    if (nowMs - c.lastMs >= settings_.lockMs) {
        c.failures = 0;
        return 0;
    }
    if (c.failures >= lockFailures) return c.lastMs + settings_.lockMs - nowMs;
    if (c.failures < settings_.freeFailures) return 0;
    std::int64_t delay = settings_.firstDelayMs;
    for (int i = settings_.freeFailures; i < c.failures && delay < settings_.maxDelayMs; ++i) delay *= 2;
    delay = std::min(delay, settings_.maxDelayMs);
    return std::max<std::int64_t>(0, c.lastMs + delay - nowMs);
}

std::int64_t LoginThrottle::begin(StoreTx& tx, const std::string& nameKey, const std::string& address,
                                  std::int64_t nowMs) const {
    // Without an address (none is known) only the name is counted.
    std::vector<std::pair<std::string, int>> subjects = {{"n:" + nameKey, settings_.nameLockFailures}};
    if (!address.empty()) subjects.emplace_back("a:" + address, settings_.addressLockFailures);
    const std::string other = subjects.size() > 1 ? subjects[1].first : subjects[0].first;
    // Lock the rows first: another server's (or writer connection's) attempt at the same name
    // waits for this one's count. A row that is not there cannot be locked, and two first
    // attempts would both count from nothing: each is made first (empty), and an attempt making
    // it at the same moment waits for this one's commit.
    for (const auto& subject : subjects) {
        tx.exec("INSERT INTO login_failures (subject, failures, last_ms) VALUES (?, 0, 0) ON CONFLICT (subject) DO NOTHING",
                {subject.first});
    }
    tx.exec("UPDATE login_failures SET failures = failures WHERE subject IN (?, ?)", {subjects[0].first, other});
    std::vector<Count> counts(subjects.size());
    for (const auto& row : tx.query("SELECT subject, failures, last_ms FROM login_failures WHERE subject IN (?, ?)",
                                    {subjects[0].first, other})) {
        for (std::size_t i = 0; i < subjects.size(); ++i) {
            if (row.text(0) == subjects[i].first) counts[i] = {true, static_cast<int>(row.i64(1)), row.i64(2)};
        }
    }
    std::int64_t waitMs = 0;
    for (std::size_t i = 0; i < subjects.size(); ++i) waitMs = std::max(waitMs, wait(counts[i], subjects[i].second, nowMs));
    if (waitMs > 0) return waitMs;
    for (std::size_t i = 0; i < subjects.size(); ++i) {
        if (counts[i].stored) {
            tx.exec("UPDATE login_failures SET failures = ?, last_ms = ? WHERE subject = ?",
                    {static_cast<std::int64_t>(counts[i].failures + 1), nowMs, subjects[i].first});
        } else {
            // A first failure: another server counting it at the same moment adds to it.
            tx.exec("INSERT INTO login_failures (subject, failures, last_ms) VALUES (?, 1, ?) ON CONFLICT (subject) "
                    "DO UPDATE SET failures = failures + 1, last_ms = excluded.last_ms",
                    {subjects[i].first, nowMs});
        }
    }
    return 0;
}

void LoginThrottle::succeeded(StoreTx& tx, const std::string& nameKey, const std::string& address) const {
    tx.exec("DELETE FROM login_failures WHERE subject = ?", {"n:" + nameKey});
    if (!address.empty()) {
        tx.exec("UPDATE login_failures SET failures = failures - 1 WHERE subject = ? AND failures > 0", {"a:" + address});
    }
}

void LoginThrottle::sweep(StoreTx& tx, std::int64_t nowMs) const {
    tx.exec("DELETE FROM login_failures WHERE last_ms <= ?", {nowMs - settings_.lockMs});
}

}  // namespace zorvex::server
