#pragma once
// A lease on work that must run on one server at a time (the day close, the feeds, challenge
// expiry): a row of the `leases` table naming its holder and when it lapses. A server takes the
// lease when it is free or lapsed, and keeps it by renewing it well before it lapses; when the
// holder dies, another server takes it over once it has lapsed.
//
// The lease is checked in the same transaction as the work it guards: holdIn() updates the row
// (taking or renewing it), and the row stays locked until that transaction commits, so a server
// taking the lease over waits for it and then sees the renewal. Two servers can therefore never
// both commit guarded work, whatever their clocks say; the clocks only decide how soon a dead
// holder's lease is taken over. Plain UPDATE/INSERT on one row: nothing a PostgreSQL-compatible
// distributed database lacks.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace zorvex::server {

class StoreTx;

class Lease {
public:
    // `name`: the work ("periodic"); `holder`: this server, unique among the servers; `ttlMs`:
    // how long a taking or a renewal lasts. `wallMs`: milliseconds since 1970 (default the system
    // clock); the servers' clocks must agree to well within `ttlMs`.
    Lease(std::string name, std::string holder, std::int64_t ttlMs, std::function<std::int64_t()> wallMs = {});

    // Inside a write transaction: takes the lease when it is free or lapsed, or renews it when
    // this server holds it. True when this server holds it until the transaction ends (and for
    // `ttlMs` after its commit).
    bool holdIn(StoreTx& tx);
    // In a read snapshot: true when holdIn() could succeed now (this server's, free or lapsed).
    bool takeable(StoreTx& tx) const;
    // Inside a write transaction: gives the lease up at once (a clean stop), if still this server's.
    void releaseIn(StoreTx& tx);

    // The transaction of the last holdIn() did not commit: not held until the next one succeeds.
    void forget() { renewedMs_.store(0); }
    // True while this server's last successful holdIn() has not lapsed by its own clock.
    bool held() const;
    // True when a holder should renew now (a third of the lease has passed since the last renewal).
    bool renewDue() const;

    const std::string& holder() const { return holder_; }
    std::int64_t ttlMs() const { return ttlMs_; }

private:
    std::int64_t now() const;

    std::string name_;
    std::string holder_;
    std::int64_t ttlMs_;
    std::function<std::int64_t()> wallMs_;
    std::atomic<std::int64_t> renewedMs_{0};  // when the last successful holdIn() ran; 0: not held
};

}  // namespace zorvex::server
