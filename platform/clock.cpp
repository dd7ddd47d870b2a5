/*
 * Sums frame steps into game time, counting a bad step as 0. The simulated clock derives UTC from
 * an origin plus the seconds advanced since, so both move together.
 */
#include "platform/clock.h"

#include <cmath>

namespace zorvex {
namespace {

// A step that is not a finite, non-negative number would corrupt game time for good.
double sanitizeStep(double dt) { return std::isfinite(dt) && dt > 0.0 ? dt : 0.0; }

}  // namespace

void Clock::beginFrame(double dt) {
    dt = sanitizeStep(dt);
    time_ += dt;
    deltaTime_ = dt;
    ++frameCount_;
}

SimClock::SimClock() : utcOrigin_(defaultStart()) {}

SimClock::SimClock(UtcTime startUtc) : utcOrigin_(startUtc) {}

Clock::UtcTime SimClock::defaultStart() {
    using namespace std::chrono;
    return sys_days{year{2026} / June / 1} + hours{12};
}

Clock::UtcTime SimClock::utcNow() const {
    return utcOrigin_ + std::chrono::round<std::chrono::system_clock::duration>(std::chrono::duration<double>(advanced_));
}

void SimClock::setUtc(UtcTime utc) {
    utcOrigin_ = utc;
    // The origin already holds the new time, so seconds advanced earlier must not be added again.
    advanced_ = 0.0;
}

void SimClock::beginFrame(double dt) {
    // Cleaned here too, because the base class cleans only its own copy.
    dt = sanitizeStep(dt);
    Clock::beginFrame(dt);
    advanced_ += dt;
}

void SimClock::advance(double seconds) {
    seconds = sanitizeStep(seconds);
    time_ += seconds;
    advanced_ += seconds;
}

}  // namespace zorvex
