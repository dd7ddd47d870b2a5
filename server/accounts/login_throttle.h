#pragma once
// Throttling of sign-ins by user name and password. Failures are counted per user name (known
// or not, so the throttle tells nothing about which names exist) and per client address: the
// first few are free, then every further attempt must wait a delay that doubles with each
// failure, and after the lock-out count every attempt is refused until the lock-out window
// has passed. An attempt is counted as a failure when it is let through and forgiven when the
// password turns out right, so parallel guesses cannot slip past the count.
//
// The counts live in the database (`login_failures`), so that guesses spread over many servers
// behind a balancer are counted together; a server's own memory would give every server its own
// free tries. The rows counted are locked first, so two servers' attempts are counted one after
// the other.
#include <cstdint>
#include <string>

namespace zorvex::server {

class StoreTx;

struct LoginThrottleSettings {
    int freeFailures = 5;
    std::int64_t firstDelayMs = 1000;
    std::int64_t maxDelayMs = 60'000;
    int nameLockFailures = 30;
    int addressLockFailures = 100;
    std::int64_t lockMs = 900'000;
};

class LoginThrottle {
public:
    explicit LoginThrottle(LoginThrottleSettings settings) : settings_(settings) {}

    // Inside a write transaction: 0 when an attempt for `nameKey` from `address` may go ahead
    // now (and is then counted as a failure until succeeded() forgives it); otherwise the
    // milliseconds until one may.
    std::int64_t begin(StoreTx& tx, const std::string& nameKey, const std::string& address, std::int64_t nowMs) const;
    // The password was right: the name's count starts over and the address's attempt is forgiven.
    void succeeded(StoreTx& tx, const std::string& nameKey, const std::string& address) const;
    // Forgets counts whose lock-out window has passed (periodic work).
    void sweep(StoreTx& tx, std::int64_t nowMs) const;

private:
    struct Count {
        bool stored = false;
        int failures = 0;
        std::int64_t lastMs = 0;
    };
    // Milliseconds until `c` lets the next attempt through; forgets a count whose window passed.
    std::int64_t wait(Count& c, int lockFailures, std::int64_t nowMs) const;

    LoginThrottleSettings settings_;
};

}  // namespace zorvex::server
