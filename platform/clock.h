#pragma once
// Time as the game sees it. Game time is the sum of the frame steps since start: it is read
// once per frame, so everything that runs in one frame sees the same time. Wall-clock UTC
// comes from the same interface so that the simulated clock can move both together.
#include <chrono>
#include <cstdint>

namespace zorvex {

class Clock {
public:
    using UtcTime = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;

    // Seconds of game time since start, as of the current frame.
    double time() const { return time_; }
    // The step of the current frame in seconds.
    double deltaTime() const { return deltaTime_; }
    // Frames begun so far (the first frame is frame 1).
    std::uint64_t frameCount() const { return frameCount_; }
    // Wall-clock time in UTC.
    virtual UtcTime utcNow() const = 0;

    // Starts a frame of dt seconds: called by the engine at the top of every tick.
    virtual void beginFrame(double dt);

protected:
    double time_ = 0.0;
    double deltaTime_ = 0.0;
    std::uint64_t frameCount_ = 0;
};

// Game time advances by the engine's frame steps; UTC is the system clock.
class RealClock final : public Clock {
public:
    UtcTime utcNow() const override { return std::chrono::system_clock::now(); }
};

// A clock for tests and headless play: nothing moves unless told to. Advancing it moves game
// time and UTC together; UTC can also be set outright (day-change tests).
class SimClock final : public Clock {
public:
    // Starts at 2026-06-01 12:00:00 UTC unless told otherwise, so runs are repeatable.
    SimClock();
    explicit SimClock(UtcTime startUtc);

    UtcTime utcNow() const override;
    void beginFrame(double dt) override;

    // Moves game time and UTC forward by the given seconds without starting a frame.
    void advance(double seconds);
    // Sets the wall clock only; game time is untouched.
    void setUtc(UtcTime utc);

    static UtcTime defaultStart();

private:
    // UTC is kept as an origin plus the seconds advanced since, so many small steps add up
    // exactly like game time does instead of drifting by a rounding per frame.
    UtcTime utcOrigin_;
    double advanced_ = 0.0;
};

}  // namespace zorvex
