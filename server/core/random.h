#pragma once
// Randomness for the server: keys, codes and the number generator of a game, all from
// libsodium's CSPRNG.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorvex::server {

// Makes sure libsodium is initialised (safe to call often).
void ensureSodium();

std::string randomHex(std::size_t bytes);     // lower-case hex, 2 characters a byte
std::string randomDigits(std::size_t count);  // "000000".."999999" for 6
std::string randomCode(std::size_t count);    // upper-case letters and digits

// The numbers of one game: a ChaCha20 key stream under a random seed, so the sequence can be
// resumed after a restart from (seed, draws) alone, and shared by two players when they get the
// same seed. Uniform from 1 to 1000.
class GameNumbers {
public:
    static std::string newSeed();  // 64 hex characters
    // The number drawn at position `index` (0, 1, ...) of the sequence of `seedHex`.
    static int draw(std::string_view seedHex, std::int64_t index);
};

}  // namespace zorvex::server
