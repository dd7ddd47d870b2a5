// simdjson, the upper reference: its DOM parser over a padded copy of the text, which is what
// it documents for speed (a parser reused across documents keeps its buffers; one made per
// document, as "Parse" does, pays for them each time). Its on-demand front end is faster still
// but parses only what is read, so it is not comparable with building a whole document.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdlib>
#include <memory>

#include "bench/json/feed.h"

namespace {

const simdjson::padded_string& padded() {
    static const simdjson::padded_string text(zorvex::bench::sharedFeed());
    return text;
}

void BM_Simdjson_Parse(benchmark::State& state) {
    const auto& text = padded();
    for (auto _ : state) {
        simdjson::dom::parser parser;
        simdjson::dom::element doc;
        if (parser.parse(text).get(doc) != simdjson::SUCCESS) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Simdjson_Parse)->Unit(benchmark::kMillisecond);

// Each document kept in a parser of its own (a dom::element lives in its parser).
void BM_Simdjson_ParseKept(benchmark::State& state) {
    const auto& text = padded();
    zorvex::bench::parseKept(state, [&] {
        auto parser = std::make_unique<simdjson::dom::parser>();
        simdjson::dom::element doc;
        if (parser->parse(text).get(doc) != simdjson::SUCCESS) std::abort();
        return parser;
    });
}
BENCHMARK(BM_Simdjson_ParseKept)->Unit(benchmark::kMillisecond);

// One parser for every document: its buffers are made once (the documented way to parse many).
void BM_Simdjson_ParseReusingTheParser(benchmark::State& state) {
    const auto& text = padded();
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element doc;
        if (parser.parse(text).get(doc) != simdjson::SUCCESS) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Simdjson_ParseReusingTheParser)->Unit(benchmark::kMillisecond);

}  // namespace
