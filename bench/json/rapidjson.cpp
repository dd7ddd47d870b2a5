#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <memory>

#include "bench/json/feed.h"

namespace {

// Parse(const char*) on the NUL-terminated text: the entry point RapidJSON documents as its fast
// path (Parse(data, size) reads through a slower stream). ParseInsitu is faster still but
// consumes its input, which no caller here could give it.
void BM_RapidJson_Parse(benchmark::State& state) {
    const std::string& text = zorvex::bench::sharedFeed();
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse(text.c_str());
        if (doc.HasParseError()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_RapidJson_Parse)->Unit(benchmark::kMillisecond);

void BM_RapidJson_ParseKept(benchmark::State& state) {
    const std::string& text = zorvex::bench::sharedFeed();
    zorvex::bench::parseKept(state, [&] {
        auto doc = std::make_unique<rapidjson::Document>();
        doc->Parse(text.c_str());
        return doc;
    });
}
BENCHMARK(BM_RapidJson_ParseKept)->Unit(benchmark::kMillisecond);

void BM_RapidJson_Write(benchmark::State& state) {
    const std::string& text = zorvex::bench::sharedFeed();
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    std::size_t bytes = 0;
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        doc.Accept(writer);
        bytes = buffer.GetSize();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_RapidJson_Write)->Unit(benchmark::kMillisecond);

}  // namespace
