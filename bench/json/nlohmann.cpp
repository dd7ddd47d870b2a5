#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "bench/json/feed.h"

namespace {

void BM_Nlohmann_Parse(benchmark::State& state) {
    const std::string text = zorvex::bench::feedDocument();
    for (auto _ : state) {
        nlohmann::json doc = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Nlohmann_Parse)->Unit(benchmark::kMillisecond);

void BM_Nlohmann_Dump(benchmark::State& state) {
    const nlohmann::json doc = nlohmann::json::parse(zorvex::bench::feedDocument());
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
