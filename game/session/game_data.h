#pragma once
// The server game the board is currently playing.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace zorvex {

struct GameData {
    std::optional<std::string> gameID;       // none or empty: no server game created yet
    std::optional<std::string> challengeID;  // the challenge this game is a round of
    std::int32_t initialValue = 0;           // the first number as dealt (later: the first placed)
    std::int32_t initialPosition = 0;        // slot 1 to 33 where the server placed it; below 1: player places it
    std::chrono::system_clock::time_point speedPlay{};  // end of a running speed play; zero when none
    // Today's total as the server counts it once the new game is made (a round left open on an
    // earlier launch is closed by then, its points counted); none from a server that does not say.
    std::optional<std::int32_t> todayScore;
    // The server's clock when the answer arrived, and the game time of that moment: a speed
    // play time is read against these, not against this device's clock.
    std::chrono::system_clock::time_point serverTime{};
    double answeredAt = 0;

    bool hasGame() const { return gameID && !gameID->empty(); }
};

}  // namespace zorvex
