/*
 * Times nlohmann/json on the shared feed: parsing with the document freed in the loop, parsing
 * with documents kept by parseKept, and dumping. The parse cases count input bytes, while the dump
 * case counts the bytes it writes.
 */
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "bench/json/feed.h"

namespace {

// parse() over a pointer range: the contiguous input adapter, nlohmann/json's fastest reader.
void BM_Nlohmann_Parse(benchmark::State& state) {
    const std::string& text = zorvex::bench::sharedFeed();
    for (auto _ : state) {
        // doc is destroyed at the end of each iteration, so freeing it is timed too.
        nlohmann::json doc = nlohmann::json::parse(text.data(), text.data() + text.size());
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Nlohmann_Parse)->Unit(benchmark::kMillisecond);

void BM_Nlohmann_ParseKept(benchmark::State& state) {
    const std::string& text = zorvex::bench::sharedFeed();
    zorvex::bench::parseKept(state, [&] { return nlohmann::json::parse(text.data(), text.data() + text.size()); });
}
BENCHMARK(BM_Nlohmann_ParseKept)->Unit(benchmark::kMillisecond);

void BM_Nlohmann_Dump(benchmark::State& state) {
    // Parsed once before the loop, so only dump() and the output string's lifetime are timed.
    const nlohmann::json doc = nlohmann::json::parse(zorvex::bench::sharedFeed());
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = doc.dump();
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_Nlohmann_Dump)->Unit(benchmark::kMillisecond);

}  // namespace
