/*
 * Times zorvex::json on the same feed text and in the same three shapes as the other libraries'
 * cases, so their figures can be set side by side. Parsing is rated by input size, stringify by
 * output size.
 */
#include <benchmark/benchmark.h>

#include "bench/json/feed.h"
#include "platform/json/json.h"

namespace {

// JSONParse(string_view): our one entry point.
void BM_Ours_Parse(benchmark::State& state) {
    // Fetched before the loop, so building the text on first use stays out of the timing.
    const std::string& text = zorvex::bench::sharedFeed();
    for (auto _ : state) {
        zorvex::json doc = zorvex::json::JSONParse(text);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Ours_Parse)->Unit(benchmark::kMillisecond);

void BM_Ours_ParseKept(benchmark::State& state) {
    const std::string& text = zorvex::bench::sharedFeed();
    zorvex::bench::parseKept(state, [&] { return zorvex::json::JSONParse(text); });
}
BENCHMARK(BM_Ours_ParseKept)->Unit(benchmark::kMillisecond);

void BM_Ours_Stringify(benchmark::State& state) {
    const zorvex::json doc = zorvex::json::JSONParse(zorvex::bench::sharedFeed());
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = doc.stringify();
        // Output length can differ from the source text's, so the rate uses what was written.
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_Ours_Stringify)->Unit(benchmark::kMillisecond);

}  // namespace
