// The object mapper on a feed-shaped document (about 1 MB: four leaderboards of 1,500 rows,
// zones, products, prizes, winners): text to record, parsed node to record, record to text.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "net/records/game_payload.h"
#include "platform/json/replacing_string_converter.h"

namespace {

using namespace zorvex;

// Builds the text from fixed pieces and loop indexes with no random draws, so each call returns
// the same document.
std::string feedDocument() {
    std::string doc =
        R"({"config":{"zones":[{"score":0,"name":"None","description":"","isPercentage":false,"value":0,"multiplier":1,"percentage":0,"minimum":0},)"
        R"({"score":15,"name":"Double","description":"Doubles\\nyour score","isPercentage":false,"value":0,"multiplier":2,"percentage":0,"minimum":0}],)"
        R"("products":{"undos":{"5":["undo_5"],"15":["undo_15"],"40":["undo_40"]}},"prizes":{"jackpot":[10000],"daily":[25]}},"leaderboards":{)";
    const char* boards[] = {"global", "weekly", "today", "yesterday"};
    for (int b = 0; b < 4; ++b) {
        if (b) doc += ",";
        doc += std::string("\"") + boards[b] + "\":[";
        for (int i = 0; i < 1500; ++i) {
            if (i) doc += ",";
            // Row 2, for example, has id 1002, username player2 and score 4998. Scores fall from
            // 5000 to 3501, and the four boards repeat the same rows under different keys.
            doc += R"({"user":{"id":)" + std::to_string(1000 + i) + R"(,"username":"player)" + std::to_string(i) +
                   R"(","profile_image":"https://img.zorvex.test/p/)" + std::to_string(i) + R"(.png"},"score":)" +
                   std::to_string(5000 - i) + R"(,"date":"2026-12-22","amount":"","yourScore":0})";
        }
        doc += "]";
    }
    // Here the daily winner is a single object with a null score, and isOnline is an object whose
    // values are all strings.
    doc += R"(},"winners":{"daily":{"user_id":4,"type":"daily","amount":"25.00","score":null,"game_id":"77",)"
           R"("profile_image":"d.png","username":"dee","added":"2026-12-21 23:59:59"}},"timestamp":1766400000,)"
           R"("isOnline":{"id":"1","status":"1","title":"Welcome","message":"Sign in\\nto play","enabled":"1","time":"0"}})";
    return doc;
}

const std::string& document() {
    static const std::string doc = feedDocument();
    return doc;
}

MapperSettings feedSettings() {
    // These are ordinary literals: the first is two characters, backslash and n, the second a
    // single newline.
    return MapperSettings{{std::make_shared<ReplacingStringConverter>(std::string("\\n"), std::string("\n"))}};
}

void TextToRecord(benchmark::State& state) {
    const MapperSettings settings = feedSettings();
    // The record is a temporary, so destroying it falls inside the timed iteration.
    for (auto _ : state) benchmark::DoNotOptimize(JsonMapper::fromText<GamePayload>(document(), settings));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}

void NodeToRecord(benchmark::State& state) {
    const MapperSettings settings = feedSettings();
    // Parsing happens once, ahead of the loop, which leaves only the mapping from node to record
    // timed.
    const json node = json::JSONParse(document());
    for (auto _ : state) benchmark::DoNotOptimize(JsonMapper::fromJson<GamePayload>(node, settings));
    // Counts the source text's bytes although no text is read in the loop, so the rate shares its
    // base with TextToRecord.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}

void RecordToText(benchmark::State& state) {
    // One record is mapped up front and written again each iteration; the converter settings apply
    // to this read only, as toText is given none.
    const GamePayload feed = JsonMapper::fromText<GamePayload>(document(), feedSettings());
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = JsonMapper::toText(feed);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

BENCHMARK(TextToRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(NodeToRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(RecordToText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
