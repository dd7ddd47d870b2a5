#pragma once
// The server's times placed on this device's clocks. The server stamps every answer with its
// clock (the "Date" header); a time the answer names (a speed play's end) is read against that,
// and counted from the moment the answer arrived on the game's own steady time. So a device
// whose wall clock runs ahead or behind still sees the window the server opened, and a wall
// clock that jumps during it changes nothing.
#include <chrono>
#include <string_view>

namespace zorvex {

struct AnswerTime {
    using UtcTime = std::chrono::system_clock::time_point;

    double arrival = 0;   // game time (steady, seconds) when the answer arrived
    UtcTime serverNow{};  // the server's clock at that moment

    // Seconds from the answer's arrival until the server's clock reaches `t` (negative: past).
    double secondsUntil(UtcTime t) const { return std::chrono::duration<double>(t - serverNow).count(); }
    // The game time at which the server's clock reaches `t`.
    double gameTimeOf(UtcTime t) const { return arrival + secondsUntil(t); }

    // An answer arriving now with this "Date" header. The header counts whole seconds, so the
    // server's clock read somewhere in the second after it: when this device's clock lies in
    // that second (give or take the trip) it agrees with the server's and is the finer reading;
    // otherwise the middle of that second. Without a readable header, this device's clock.
    static AnswerTime arrivedNow(std::string_view dateHeader);
};

}  // namespace zorvex
