/*
 * Draws integers and fractions from one 64-bit engine, so equal seeds and equal calls repeat the
 * same results.
 */
#include "platform/random.h"

namespace zorvex {
namespace {

std::uint64_t osSeed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace

Random::Random() : engine_(osSeed()) {}

Random::Random(std::uint64_t seed) : engine_(seed) {}

void Random::seed(std::uint64_t seed) { engine_.seed(seed); }

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened before subtracting, since the distance between two ints can overflow an int. With
    // span 3 the limit is UINT64_MAX - 1, so a single draw is rejected.
    const std::uint64_t span =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - static_cast<std::int64_t>(minInclusive));
    // Rejection keeps every value equally likely: drop the top partial block of the 2^64 draws.
    const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span + 1) % span;
    std::uint64_t draw;
    do {
        draw = engine_();
    } while (draw > limit);
    return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(draw % span));
}

// Keeps the top 53 bits, which a double holds exactly; the largest result is 1 - 2^-53, never 1.
double Random::value() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

Random& Random::shared() {
    static Random instance;
    return instance;
}

}  // namespace zorvex
