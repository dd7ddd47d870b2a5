// The portrait loader under a leaderboard: 1,000 rows appear at once, asking for 250 players'
// portraits (four rows per player, as a board with today's, weekly and global columns and the
// player's own strip would), served by a loopback-like picture server that answers each request
// two frames later. Reported per run: downloads (one per key however many rows ask), frames
// until every row has its picture, the most pictures decoded in one frame (decodes spread over
// frames), the loader's longest queue, the decoded pixels kept (bounded by the players, not the
// rows) and the process's peak resident growth. Then the same board shown again (every answer
// from memory) and a restart with the memory cache gone (every picture read back from the folder).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/image/image_loader.h"
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/picture.h"
#include "platform/sdl/picture/sdl_picture_codec.h"

namespace zorvex {
namespace {

constexpr int kRows = 1000;
constexpr int kPlayers = 250;
constexpr int kSide = 128;  // portraits as the server stores them are at most 512; a small one keeps runs short

// Counts decodes, by frame.
class CountingCodec final : public PictureCodec {
public:
    explicit CountingCodec(const Engine& engine) : engine_(engine) {}
    std::optional<Picture> decode(std::string_view bytes) const override {
        ++decodes;
        const std::uint64_t frame = engine_.frame();
        if (frame != lastFrame_) {
            lastFrame_ = frame;
            inFrame_ = 0;
        }
        maxPerFrame = std::max(maxPerFrame, ++inFrame_);
        return sdl_.decode(bytes);
    }
    std::optional<std::string> encodePng(const Picture& p) const override { return sdl_.encodePng(p); }
    std::optional<Picture> scaleBilinear(const Picture& p, int w, int h) const override { return sdl_.scaleBilinear(p, w, h); }

    mutable int decodes = 0;
    mutable int maxPerFrame = 0;

private:
    const Engine& engine_;
    SdlPictureCodec sdl_;
    mutable std::uint64_t lastFrame_ = ~0ull;
    mutable int inFrame_ = 0;
};

// Answers every picture request two frames after it was sent.
class PictureServer final : public HttpClient {
public:
    PictureServer(Engine& engine, std::map<std::string, std::string> files) : files_(std::move(files)) {
        pass_ = engine.addPass(Phase::Input, [this](double) { deliver(); });
    }
    OutsideWait<HttpResponse> send(HttpRequest request) override {
        ++requests;
        auto [wait, completer] = makeOutsideWait<HttpResponse>();
        held_.push_back({2, request.url, std::move(completer)});
        return std::move(wait);
    }
    std::size_t activeTransfers() const override { return held_.size(); }
    int requests = 0;

private:
    struct Held {
        int frames;
        std::string url;
        Completer<HttpResponse> completer;
    };
    void deliver() {
        std::vector<Held> due;
        for (auto it = held_.begin(); it != held_.end();) {
            if (--it->frames <= 0) {
                due.push_back(std::move(*it));
                it = held_.erase(it);
            } else {
                ++it;
            }
        }
        for (Held& h : due) {
            auto f = files_.find(h.url);
            h.completer.complete(f == files_.end() ? HttpResponse{404, "HTTP status 404", {}} : HttpResponse{200, "", f->second});
        }
    }
    std::map<std::string, std::string> files_;
    std::vector<Held> held_;
    PassToken pass_;
};

// The process's resident memory now, in KiB (Linux).
long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

std::string url(int player) { return "http://pictures.test/p/" + std::to_string(player) + ".png"; }
std::string request(int row) {
    const int player = row % kPlayers + 1;
    return std::to_string(player) + "-" + url(player);
}

struct Board {
    SimClock clock;
    Engine engine{clock};
    std::shared_ptr<CountingCodec> codec = std::make_shared<CountingCodec>(engine);
    std::shared_ptr<PictureServer> server;
    std::filesystem::path folder;

    Board() {
        folder = std::filesystem::temp_directory_path() / ("zorvex-portraits-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        setDataFolder(folder);
        PictureCodec::install(codec);
        std::map<std::string, std::string> files;
        for (int p = 1; p <= kPlayers; ++p) {
            Picture pic;
            pic.width = pic.height = kSide;
            pic.rgba.assign(static_cast<std::size_t>(kSide * kSide * 4), static_cast<std::uint8_t>(p));
            for (std::size_t i = 3; i < pic.rgba.size(); i += 4) pic.rgba[i] = 255;
            files[url(p)] = *codec->encodePng(pic);
        }
        server = std::make_shared<PictureServer>(engine, std::move(files));
        HttpClient::install(server);
        ImageLoader::Configure({});
        ImageLoader::Reset();
    }
    ~Board() {
        ImageLoader::Reset();
        HttpClient::install(nullptr);
        PictureCodec::install(nullptr);
        setDataFolder({});
        std::filesystem::remove_all(folder);
    }
    // Every row asks; frames run until every row has its answer. Returns the frames it took.
    int showAll(std::size_t& peakQueue, int& answered, int& withPixels) {
        answered = withPixels = 0;
        for (int row = 0; row < kRows; ++row)
            ImageLoader::LoadImage(request(row), [&](PortraitPicture p) {
                ++answered;
                if (p.pixels) ++withPixels;
            });
        int frames = 0;
        peakQueue = ImageLoader::QueueLength();
        while (answered < kRows && frames < 100000) {
            engine.tick(1.0 / 60.0);
            peakQueue = std::max(peakQueue, ImageLoader::QueueLength());
            ++frames;
        }
        return frames;
    }
};

void LeaderboardOf1000Rows(benchmark::State& state) {
    Log::setMinimumLevel(LogLevel::Error);
    int frames = 0, downloads = 0, decodes = 0, maxPerFrame = 0, withPixels = 0, answered = 0;
    std::size_t peakQueue = 0;
    long rssGrowth = 0;
    for (auto _ : state) {
        Board board;
        const long before = residentKiB();
        frames = board.showAll(peakQueue, answered, withPixels);
        downloads = board.server->requests;
        decodes = board.codec->decodes;
        maxPerFrame = board.codec->maxPerFrame;
        rssGrowth = residentKiB() - before;
    }
    if (answered != kRows || withPixels != kRows) state.SkipWithError("not every row got its picture");
    state.counters["rows"] = kRows;
    state.counters["players"] = kPlayers;
    state.counters["downloads"] = downloads;
    state.counters["decodes"] = decodes;
    state.counters["frames"] = frames;
    state.counters["max_decodes_per_frame"] = maxPerFrame;
    state.counters["peak_queue"] = static_cast<double>(peakQueue);
    state.counters["decoded_MiB"] = static_cast<double>(kPlayers) * kSide * kSide * 4 / (1024.0 * 1024.0);
    state.counters["resident_growth_MiB"] = static_cast<double>(rssGrowth) / 1024.0;
}
BENCHMARK(LeaderboardOf1000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

void TheSameBoardAgainFromMemory(benchmark::State& state) {
    Log::setMinimumLevel(LogLevel::Error);
    Board board;
    std::size_t peakQueue = 0;
    int answered = 0, withPixels = 0;
    board.showAll(peakQueue, answered, withPixels);
    const int downloadsBefore = board.server->requests;
    const int decodesBefore = board.codec->decodes;
    int frames = 0;
    for (auto _ : state) frames = board.showAll(peakQueue, answered, withPixels);
    state.counters["frames"] = frames;
    state.counters["new_downloads"] = board.server->requests - downloadsBefore;
    state.counters["new_decodes"] = board.codec->decodes - decodesBefore;
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(TheSameBoardAgainFromMemory)->Unit(benchmark::kMicrosecond);

void ARestartReadsTheFolder(benchmark::State& state) {
    Log::setMinimumLevel(LogLevel::Error);
    Board board;
    std::size_t peakQueue = 0;
    int answered = 0, withPixels = 0;
    board.showAll(peakQueue, answered, withPixels);
    int frames = 0, maxPerFrame = 0, downloads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ImageLoader::Reset();  // memory gone, files kept
        const int before = board.server->requests;
        board.codec->maxPerFrame = 0;
        state.ResumeTiming();
        frames = board.showAll(peakQueue, answered, withPixels);
        downloads = board.server->requests - before;
        maxPerFrame = board.codec->maxPerFrame;
    }
    state.counters["frames"] = frames;
    state.counters["downloads"] = downloads;
    state.counters["max_decodes_per_frame"] = maxPerFrame;
}
BENCHMARK(ARestartReadsTheFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace zorvex

BENCHMARK_MAIN();
