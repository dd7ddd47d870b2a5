#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "bench/json/feed.h"

namespace {

void BM_RapidJson_Parse(benchmark::State& state) {
    const std::string text = zorvex::bench::feedDocument();
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse(text.data(), text.size());
        if (doc.HasParseError()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_RapidJson_Parse)->Unit(benchmark::kMillisecond);

void BM_RapidJson_Write(benchmark::State& state) {
    const std::string text = zorvex::bench::feedDocument();
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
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
