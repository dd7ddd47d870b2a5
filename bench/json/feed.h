#pragma once
// A deterministic feed-shaped document for the JSON benchmarks: the game-wide feed with its
// configuration (bonus zones, prizes, products), several leaderboards of a few thousand rows
// each with their user records, and the winners.
#include <string>

namespace zorvex::bench {

// About `targetBytes` of compact JSON (always the same text for the same size).
std::string feedDocument(std::size_t targetBytes = 1 << 20);

}  // namespace zorvex::bench
