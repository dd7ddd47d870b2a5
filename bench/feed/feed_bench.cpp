// Reading the game-wide feed (about 1 MB) into GamePayload: the object mapper alone, and the
// whole exchange (Connection::GamePayload: GET over loopback with libcurl, its log lines,
// mapping with the line-break converter, writing the result back for the log).
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "game/session/game.h"
#include "net/connection/connection.h"
#include "net/records/game_payload.h"
#include "platform/json/replacing_string_converter.h"
#include "platform/clock.h"
#include "platform/curl/curl_http.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "tests/net/fake_server.h"

namespace {

using namespace zorvex;

// Four leaderboards of rows shaped like the server's, zones, products, prizes and winners,
// grown to at least `bytes`.
std::string feedDocument(std::size_t bytes) {
    std::string rows;
    int i = 0;
    // For 1 MB (1048576 bytes) each board gets 262144 bytes of rows; the other sections come on
    // top.
    const std::size_t perBoard = bytes / 4;
    // The row counter is shared by the four boards, so user ids and names do not repeat between
    // them.
    auto board = [&](const char* name) {
        std::string out = std::string("\"") + name + "\":[";
        const std::size_t start = out.size();
        // Rows are added whole until the share is reached, so a board may run over by part of a
        // row but never falls short.
        while (out.size() - start < perBoard) {
            if (out.size() > start) out += ",";
            out += R"({"user":{"id":)" + std::to_string(1000 + i) + R"(,"username":"player_)" + std::to_string(i) +
                   R"(","profile_image":"https://portraits.zorvex.example/u/)" + std::to_string(i) +
                   R"(.png","undo_buttons":3},"score":)" + std::to_string(90000 - i) +
                   R"(,"date":"2026-12-22 18:04:11","amount":"$25.00","yourScore":0})";
            ++i;
        }
        return out + "]";
    };
    // In these raw strings the two backslashes before the "n" are both part of the JSON. Parsing
    // turns them into one backslash and an "n", which is the pair the line-break converter looks
    // for.
    return R"({"config":{"zones":[{"score":0,"name":"None","description":"","isPercentage":false,"value":0,)"
           R"("multiplier":1,"percentage":0,"minimum":0},{"score":15,"name":"Double","description":"Doubles\\nyour )"
           R"(score","isPercentage":false,"value":0,"multiplier":2,"percentage":0,"minimum":0}],"products":{"undos":)"
           R"({"5":["zorvex.undos.5"],"15":["zorvex.undos.15"],"40":["zorvex.undos.40"]}},"prizes":{"jackpot":[10000],)"
           R"("daily":[25],"weekly":[100]},"undoCost":[1,2,3]},"leaderboards":{)" +
           board("global") + "," + board("weekly") + "," + board("today") + "," + board("yesterday") +
           R"(},"winners":{"daily":{"user_id":4,"type":"daily","amount":"25.00","score":null,"game_id":"77",)"
           R"("profile_image":"d.png","username":"dee","added":"2026-12-21 23:59:59"}},"timestamp":1766400000,)"
           R"("isOnline":{"id":"1","status":"1","title":"Welcome","message":"Sign in\\nto play","enabled":"1","time":"0"}})";
}

const std::string& document() {
    // Built on the first call and shared by both benchmarks, so they read identical text.
    static const std::string doc = feedDocument(1u << 20);
    return doc;
}

void FeedMapperOnly(benchmark::State& state) {
    MapperSettings settings;
    // The converter has to be in the settings for the mapping to include the replacement work: it
    // turns a backslash followed by "n" into a real line break.
    settings.converters.push_back(std::make_shared<ReplacingStringConverter>(std::string("\\n"), std::string("\n")));
    for (auto _ : state) {
        auto feed = JsonMapper::fromText<std::optional<GamePayload>>(document(), settings);
        benchmark::DoNotOptimize(feed);
        // An empty global board counts as a failure too, so a mapping that quietly dropped the
        // rows is not reported as a fast one.
        if (!feed || !feed->leaderboards || feed->leaderboards->global.empty()) state.SkipWithError("feed not read");
    }
    // Lets the library report bytes per second beside the time per pass.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
    state.counters["feed_bytes"] = static_cast<double>(document().size());
}
BENCHMARK(FeedMapperOnly)->Unit(benchmark::kMillisecond);

void FeedDownloadAndMap(benchmark::State& state) {
    // Log lines are formatted (the client writes two of about the feed's size) but not printed.
    Log::Sink previous = Log::setSink([](LogLevel, std::string_view) {});
    // The clock, engine and HTTP client are set up once, outside the timed loop.
    SimClock clock;
    Engine engine(clock);
    auto http = std::make_shared<CurlHttp>(engine);
    http->setFrameWait(1);
    HttpClient::install(http);
    testing::FakeServer server;
    // The server answers the feed's path with the same document the mapper benchmark reads.
    server.fallback("/cron/payload.json", testing::FakeReply::json(document()));
    Game::ResetState();
    Game::settings().server = server.baseUrl();
    for (auto _ : state) {
        bool done = false;
        bool read = false;
        // The callback writes to locals of this pass, so the pass has to wait for `done` before it
        // ends.
        Connection::GamePayload([&](ConnectionResponse r) {
            done = true;
            // A response without a mapped payload gives null, which is how a failed download or
            // mapping shows up.
            read = r.dataAs<GamePayload>() != nullptr;
        });
        engine.runUntil([&] { return done; }, 1e6);
        if (!read) state.SkipWithError("feed not downloaded");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
    // Connections are stopped while the client, engine and server still exist. The client is then
    // uninstalled, since it was built on this function's engine, and the earlier log sink is put
    // back.
    Connection::StopAll();
    HttpClient::install(nullptr);
    Log::setSink(previous);
}
// Much of a pass may be spent waiting on the loopback exchange, which processor time would miss,
// so wall-clock time is measured.
BENCHMARK(FeedDownloadAndMap)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
