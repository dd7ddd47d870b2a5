#pragma once
// A uniform integer generator. Seeded generators repeat their sequence on every platform (the
// mapping from raw bits to a range is our own, not the standard library's).
#include <cstdint>
#include <random>

namespace zorvex {

class Random {
public:
    // Seeded from the operating system.
    Random();
    explicit Random(std::uint64_t seed);

    void seed(std::uint64_t seed);
    // A uniform integer in [minInclusive, maxExclusive); an empty range gives minInclusive.
    int range(int minInclusive, int maxExclusive);
    // A uniform number in [0, 1).
    double value();

    // The process-wide generator; tests reseed it to make a run repeatable.
    static Random& shared();
    static void reseedShared(std::uint64_t seed) { shared().seed(seed); }

private:
    std::mt19937_64 engine_;
};

}  // namespace zorvex
