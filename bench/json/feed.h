#pragma once
// A deterministic feed-shaped document for the JSON benchmarks: the game-wide feed with its
// configuration (bonus zones, prizes, products), several leaderboards of a few thousand rows
// each with their user records, and the winners. Every library parses the same text.
//
// Each library's parse is timed two ways: "Parse" includes freeing the document it made (parse,
// then let it go, as a request does), "ParseKept" keeps the documents and frees them outside the
// timed part, so the two together show what freeing costs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace zorvex::bench {

// About `targetBytes` of compact JSON (always the same text for the same size).
std::string feedDocument(std::size_t targetBytes = 1 << 20);
// The document every case parses.
const std::string& sharedFeed();

// Runs `parse()` once an iteration, keeping what it returns; the kept documents are freed
// outside the timing, a few at a time.
template <class Parse>
void parseKept(benchmark::State& state, Parse parse) {
    using Doc = decltype(parse());
    constexpr std::size_t kKept = 8;
    std::vector<Doc> kept;
    kept.reserve(kKept);
    for (auto _ : state) {
        kept.push_back(parse());
        if (kept.size() == kKept) {
            state.PauseTiming();
            kept.clear();
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sharedFeed().size()));
}

}  // namespace zorvex::bench
