// The portrait loader: caches, one download at a time, shared answers, refused keys.
#include "net/image/image_loader.h"

#include <SDL_image.h>
#include <unistd.h>

#include <fstream>

#include "platform/paths.h"
#include "tests/net/connection_fixture.h"

namespace zorvex::testing {
namespace {

// Fills the colour bytes with seed + i * 7, cut to eight bits, then sets each fourth byte, the
// alpha, to 255. With seed 9 the first pixel is 9, 16, 23, 255. The same size and seed give the
// same picture again, so a test can rebuild the expected picture instead of keeping a copy.
Picture testPicture(int w, int h, std::uint8_t seed) {
    Picture p;
    p.width = w;
    p.height = h;
    p.rgba.resize(static_cast<std::size_t>(w * h * 4));
    for (std::size_t i = 0; i < p.rgba.size(); ++i) p.rgba[i] = static_cast<std::uint8_t>(seed + i * 7);
    for (std::size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
    return p;
}

// The picture as a JPEG file (SDL2_image's writer, through a file).
std::string jpegOf(const Picture& p, const std::filesystem::path& file) {
    // The surface borrows the pixels of p and copies nothing, so p must outlive it. The const_cast
    // is there because SDL takes a non-const pointer; saving only reads the pixels. The pitch of
    // width * 4 says that the rows follow each other without padding.
    SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(p.rgba.data()), p.width, p.height,
                                                           32, p.width * 4, SDL_PIXELFORMAT_RGBA32);
    // A surface that could not be made counts as a failed save, so both failures come back as an
    // empty string. JPEG at quality 90 loses detail: callers can compare the size of the decoded
    // picture, but not its pixels.
    const int rc = view ? IMG_SaveJPG(view, file.string().c_str(), 90) : -1;
    // Frees the surface before the error return, so neither path leaks it. The pixel buffer stays
    // with p.
    if (view) SDL_FreeSurface(view);
    if (rc != 0) return {};
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives each test the inherited server and engine, an empty data folder and a reset loader. The
// loader is used through static calls, so its settings and caches would carry over from one test
// to the next if SetUp and TearDown did not put them back.
class ImageLoaderTest : public ConnectionTest {
protected:
    std::filesystem::path root;
    // The answers in the order they arrived, which need not be the order of the requests. Tests
    // clear it between steps, so an index counts from the last clear.
    std::vector<PortraitPicture> got;
    std::string png;

    // The base goes first, since the tests build on its server and engine. The data folder is set
    // before the loader is reset, so the loader starts on this test's own folder and not on the
    // one before.
    void SetUp() override {
        ConnectionTest::SetUp();
        static int serial = 0;
        // The process id keeps test programs running side by side apart, and the serial number
        // keeps the tests within one process apart. A file cached by one test can therefore not
        // answer a request in another.
        root = std::filesystem::temp_directory_path() /
               ("zorvex-portraits-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        setDataFolder(root / "data");
        ImageLoader::Configure({});
        ImageLoader::Reset();
        // The usual reply body: a 4 by 3 picture with seed 9. PNG is lossless, so a test can
        // compare the decoded answer with testPicture(4, 3, 9) byte by byte.
        png = *PictureCodec::current().encodePng(testPicture(4, 3, 9));
    }
    // Undoes SetUp in reverse: the loader is reset while its folder is still set, then the folder
    // setting is cleared and the files go, and the base comes last. Some tests end with a request
    // still waiting, so the reset matters here too.
    void TearDown() override {
        ImageLoader::Reset();
        setDataFolder({});
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not break the teardown or skip the base's part.
        std::filesystem::remove_all(root, ec);
        ConnectionTest::TearDown();
    }
    // The callback holds a plain pointer to the fixture and must not run after the test has ended.
    // Each call adds one entry, so the size of got is also the number of callbacks made.
    ImageLoader::Callback collect() {
        return [this](PortraitPicture p) { got.push_back(std::move(p)); };
    }
    // Builds the loader's request text: the key, a "-", then the address. The path has no leading
    // slash because baseUrl() ends with one, so request("42") asks the server for "/p/42.png".
    std::string request(const std::string& key, const std::string& path = "p/42.png") const {
        return key + "-" + server.baseUrl() + path;
    }
};

// A missing request, an empty address, a blank address and an address holding the marker all get
// the built-in avatar without pixels. The marker is set in lower case and asked in upper case, so
// the match must ignore case.
TEST_F(ImageLoaderTest, PlaceholdersAreAnsweredAtOnce) {
    ImageLoader::Configure({"avatar-placeholder", "", ""});
    const std::vector<std::optional<std::string>> requests = {
        std::nullopt, std::string("42-"), std::string("42-   "),
        std::string("42-https://AVATAR-PLACEHOLDER.example/img/7")};
    for (const auto& r : requests) {
        got.clear();
        ImageLoader::LoadImage(r, collect());
        // Checked with no engine turn in between: the callback has to run inside LoadImage itself.
        ASSERT_EQ(got.size(), 1u) << r.value_or("(none)");
        EXPECT_EQ(got[0].builtin, ImageLoader::NO_WINNER_AVATAR);
        EXPECT_EQ(got[0].pixels, nullptr);
    }
    EXPECT_EQ(ImageLoader::QueueLength(), 0u);
    // An empty key gets nothing at all.
    got.clear();
    // Here even the callback stays silent, unlike a refused key, which is answered with none. The
    // half second gives a wrongly started download time to show up in the request count.
    ImageLoader::LoadImage("-" + server.baseUrl() + "p.png", collect());
    engine.runFor(0.5);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(server.requestCount(), 0u);
    // An empty marker names no service: an ordinary address is still downloaded.
    ImageLoader::Configure({"", "", ""});
    // The empty text is found inside every string, so a plain search for the marker would turn
    // this address into a placeholder. Real pixels and an empty builtin name show that it does
    // not.
    server.fallback("/p/42.png", FakeReply::text(png));
    got.clear();
    ImageLoader::LoadImage(request("42"), collect());
    ASSERT_TRUE(runUntil([&] { return got.size() == 1; }));
    EXPECT_NE(got[0].pixels, nullptr);
    EXPECT_TRUE(got[0].builtin.empty());
}

// The loader outlives the engine that drives its download. The request for key 42 must survive the
// loss of the inner engine together with its callback, and must not leave the loader believing
// that a download is still running.
TEST_F(ImageLoaderTest, ADownloadCutShortWithItsEngineIsFetchedAgain) {
    server.fallback("/p/42.png", FakeReply::hang());
    {
        SimClock innerClock;
        // Declared after its clock, so it is destroyed before the clock it was built on.
        Engine inner{innerClock};
        ImageLoader::LoadImage(request("42"), collect());
        // The engine may go only once the download has really started; otherwise the test would
        // cover a request that was merely queued.
        ASSERT_TRUE(inner.runUntil([] { return ImageLoader::IsDownloading(); }, 5.0));
    }  // the engine goes with the download in flight
    server.fallback("/p/42.png", FakeReply::text(png));
    server.fallback("/p/7.png", FakeReply::text(png));
    // A request for another key sets the loader going again on the outer engine. Two answers are
    // awaited although one was asked for here: the other belongs to key 42 from the inner scope.
    ImageLoader::LoadImage(request("7", "p/7.png"), collect());
    ASSERT_TRUE(runUntil([&] { return got.size() == 2; }));
    for (const auto& p : got) EXPECT_NE(p.pixels, nullptr);
    EXPECT_TRUE(ImageLoader::FileExist("42-x"));
    EXPECT_FALSE(ImageLoader::IsDownloading());
}

TEST_F(ImageLoaderTest, KeysThatAreNoPlainIdAreRefused) {
    // A file beside the folder that a crafted key would reach.
    std::ofstream(root / "data" / "victim") << "keep me";
    // Refused are names starting with a dot, separators of either kind, "%", blanks and bytes
    // outside ASCII. The last key has 64 digits and an X, 65 characters in all, and is refused for
    // its length. A dot inside a name is fine, as "a.b" and "1.png" show below.
    for (const char* key : {"..", ".", "...", ".hidden", "a/b", "..%2F", "a b", "a\\b", "\xc3\xa9",
                            "0123456789012345678901234567890123456789012345678901234567890123X"}) {
        EXPECT_FALSE(ImageLoader::IsPlainKey(key)) << key;
    }
    for (const char* key : {"42", "user_7", "a.b", "ABC", "1.png"}) EXPECT_TRUE(ImageLoader::IsPlainKey(key)) << key;

    const std::vector<std::string> crafted = {"..", ".hidden", "a b", "..\\victim"};
    // Each entry point has to check the key for itself: loading answers none at once, while saving
    // and removing do nothing and report nothing. The final look at the folder and at the victim
    // file shows whether one of them wrote or deleted after all.
    for (const std::string& key : crafted) {
        got.clear();
        ImageLoader::LoadImage(request(key), collect());
        ASSERT_EQ(got.size(), 1u) << key;
        EXPECT_TRUE(got[0].none()) << key;
        ImageLoader::SaveImage(key + "-x", testPicture(2, 2, 1));
        ImageLoader::RemoveImage(key + "-x");
        EXPECT_FALSE(ImageLoader::FileExist(key + "-x"));
    }
    ImageLoader::RemoveImage("../victim");  // no "-": the whole text is the key
    // The first "-" ends the key, so the key here is ".." and "victim" stands where the address
    // would be.
    ImageLoader::RemoveImage("..-victim");
    engine.runFor(0.5);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(std::filesystem::exists(root / "data" / "victim"));
    // is_empty throws when the path does not exist, so this line also needs the folder itself to
    // be there.
    EXPECT_TRUE(std::filesystem::is_empty(ImageLoader::dataPath()));
}

// Follows one key through its stages: two requests waiting on one download, the file written from
// it, then an answer straight from memory.
TEST_F(ImageLoaderTest, EqualRequestsShareOneDownloadAndTheMemoryCacheAnswersAtOnce) {
    server.fallback("/p/42.png", FakeReply::text(png));
    ImageLoader::LoadImage(request("42"), collect());
    ImageLoader::LoadImage(request("42"), collect());
    EXPECT_TRUE(got.empty());
    ASSERT_TRUE(runUntil([&] { return got.size() == 2; }));
    // Goes on after both answers have come, so that a second download started late would still be
    // counted.
    engine.runFor(0.2);
    EXPECT_EQ(server.requestCount(), 1u);
    ASSERT_NE(got[0].pixels, nullptr);
    // Compares pointers, not contents: both callbacks share one decoded picture. The line below
    // then checks the pixels themselves.
    EXPECT_EQ(got[0].pixels, got[1].pixels);
    EXPECT_EQ(*got[0].pixels, testPicture(4, 3, 9));
    // The file holds the downloaded bytes.
    std::ifstream in(ImageLoader::dataPath() / "42", std::ios::binary);
    // The file is the server's reply byte for byte, not a picture decoded and encoded again.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), png);
    EXPECT_TRUE(ImageLoader::FileExist("42-anything"));
    // Cached in memory: answered at once, nothing queued, nothing downloaded.
    ImageLoader::LoadImage(request("42", "other.png"), collect());
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].pixels, got[0].pixels);
    EXPECT_EQ(ImageLoader::QueueLength(), 0u);
    EXPECT_TRUE(logs.containsText("Save to file: "));
}

// Reset stands for a restart: it empties memory and leaves the folder alone. The next request must
// then be met from the file, without the server.
TEST_F(ImageLoaderTest, TheFileCacheSurvivesTheMemoryCache) {
    server.script("/p/42.png", {FakeReply::text(png)});
    ImageLoader::LoadImage(request("42"), collect());
    ASSERT_TRUE(runUntil([&] { return got.size() == 1; }));
    ImageLoader::Reset();  // memory gone, file kept
    ImageLoader::LoadImage(request("42"), collect());
    ImageLoader::LoadImage(request("42"), collect());
    ASSERT_TRUE(runUntil([&] { return got.size() == 3; }));
    EXPECT_EQ(server.requestCount(), 1u);
    // The two requests after the reset share one decoded picture, so the pointers are equal. The
    // picture from before the reset is a different object, which is why the next line compares
    // contents.
    EXPECT_EQ(got[1].pixels, got[2].pixels);
    EXPECT_EQ(*got[1].pixels, *got[0].pixels);

    // Pictures read back from the folder are decoded one per frame.
    server.script("/p/7.png", {FakeReply::text(png)});
    ImageLoader::LoadImage(request("7", "p/7.png"), collect());
    ASSERT_TRUE(runUntil([&] { return got.size() == 4; }));
    ImageLoader::Reset();
    got.clear();
    ImageLoader::LoadImage(request("42"), collect());
    ImageLoader::LoadImage(request("7", "p/7.png"), collect());
    // Two files wait, and each tick gives one answer. This spreads the decoding over frames, so
    // that a screen full of cached portraits does not stall a single one.
    engine.tick(1.0 / 60.0);
    EXPECT_EQ(got.size(), 1u);
    engine.tick(1.0 / 60.0);
    EXPECT_EQ(got.size(), 2u);
    EXPECT_EQ(server.requestCount(), 2u);
}

// Removing must clear both the memory entry and the file. If either stayed, the second LoadImage
// would be answered without the second request counted at the end.
TEST_F(ImageLoaderTest, RemovedKeysAreDownloadedAgain) {
    server.fallback("/p/42.png", FakeReply::text(png));
    ImageLoader::LoadImage(request("42"), collect());
    ASSERT_TRUE(runUntil([&] { return got.size() == 1; }));
    ImageLoader::RemoveImage("42-whatever");
    EXPECT_FALSE(ImageLoader::FileExist("42-x"));
    ImageLoader::LoadImage(request("42"), collect());
    // Still one answer right after the call: had the memory entry survived, the second would
    // already be here.
    EXPECT_EQ(got.size(), 1u);
    ASSERT_TRUE(runUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(server.requestCount(), 2u);
}

// Three outcomes: a 404 is final and answered with none after one request; a 500 or a broken
// connection is tried again; a reply that arrives well but is no picture gives none and leaves no
// file.
TEST_F(ImageLoaderTest, MissingPicturesAreNoneAndOtherFailuresRetry) {
    server.script("/p/gone.png", {FakeReply::text("no", 404)});
    // Two different failures in a row, then the picture: three requests in all. Both kinds must
    // therefore count as worth a retry.
    server.script("/p/flaky.png", {FakeReply::text("busy", 500), FakeReply::reset(), FakeReply::text(png)});
    server.script("/p/html.png", {FakeReply::text("<html>not a picture</html>")});
    ImageLoader::LoadImage(request("1", "p/gone.png"), collect());
    ImageLoader::LoadImage(request("1", "p/gone.png"), collect());
    ASSERT_TRUE(runUntil([&] { return got.size() == 2; }));
    EXPECT_TRUE(got[0].none());
    EXPECT_TRUE(got[1].none());
    got.clear();
    ImageLoader::LoadImage(request("2", "p/flaky.png"), collect());
    ASSERT_TRUE(runUntil([&] { return got.size() == 1; }));
    ASSERT_NE(got[0].pixels, nullptr);
    EXPECT_EQ(server.requestCount(), 4u);  // one shared by both 404 requests, three for the flaky one
    got.clear();
    ImageLoader::LoadImage(request("3", "p/html.png"), collect());
    ASSERT_TRUE(runUntil([&] { return got.size() == 1; }));
    EXPECT_TRUE(got[0].none());
    EXPECT_FALSE(ImageLoader::FileExist("3-x")) << "nothing that is no picture is cached";
}

// A client that fails every request before it returns (no network stack, no client installed).
// After 100 such failures it answers "not found", so a loader that keeps retrying within one
// frame ends instead of hanging.
class FailingAtOnce final : public HttpClient {
public:
    int sends = 0;
    OutsideWait<HttpResponse> send(HttpRequest) override {
        // The wait is completed before send returns, so a caller gets a result that is already
        // there. A loop that carries on as soon as its wait is ready would then go round without
        // giving the frame back.
        auto [wait, completer] = makeOutsideWait<HttpResponse>();
        ++sends;
        // Status 0 stands for no reply at all. Sends 1 to 100 fail this way, and from the 101st on
        // the answer is a 404, which the loader takes as final.
        completer.complete(sends > 100 ? HttpResponse{404, "HTTP status 404", {}} : HttpResponse{0, "offline", {}});
        return std::move(wait);
    }
    std::size_t activeTransfers() const override { return 0; }
};

// The bounds on sends say how the loader behaves: at least 2 means it did retry, at most 10 means
// it gave the turn back between tries. An answer in got would mean that it had run through to the
// 404.
TEST_F(ImageLoaderTest, AFailureAnsweredAtOnceIsRetriedOnTheNextTurn) {
    auto failing = std::make_shared<FailingAtOnce>();
    HttpClient::install(failing);
    ImageLoader::LoadImage(request("42"), collect());
    engine.runFor(0.1);
    EXPECT_TRUE(got.empty()) << "the loader retried " << failing->sends << " times without waiting";
    EXPECT_LE(failing->sends, 10);
    EXPECT_GE(failing->sends, 2) << "it keeps trying";
    // A failed request stays in the queue with its callback, so the caller does not have to ask
    // again.
    EXPECT_EQ(ImageLoader::QueueLength(), 1u);
    // Back online: the queued request is fetched.
    HttpClient::install(http);
    server.fallback("/p/42.png", FakeReply::text(png));
    ASSERT_TRUE(runUntil([&] { return got.size() == 1; }));
    EXPECT_NE(got[0].pixels, nullptr);
}

// The first reply never comes, so the first request keeps the only download slot. A whole second
// later the second address, which would be answered at once, has still not been asked for. The
// test ends with that download open.
TEST_F(ImageLoaderTest, OneDownloadAtATimeInOrder) {
    server.script("/p/slow.png", {FakeReply::hang()});
    server.fallback("/p/fast.png", FakeReply::text(png));
    ImageLoader::LoadImage(request("1", "p/slow.png"), collect());
    ImageLoader::LoadImage(request("2", "p/fast.png"), collect());
    ASSERT_TRUE(runUntil([&] { return server.hanging() == 1; }));
    engine.runFor(1.0);
    EXPECT_TRUE(ImageLoader::IsDownloading());
    EXPECT_EQ(server.requestCount(), 1u) << "the second waits for the first";
    EXPECT_TRUE(got.empty());
}

TEST_F(ImageLoaderTest, SavedPicturesAreFilesAndReplaceTheCachedOne) {
    server.fallback("/p/42.png", FakeReply::text(png));
    ImageLoader::LoadImage(request("42"), collect());
    ASSERT_TRUE(runUntil([&] { return got.size() == 1; }));
    const Picture portrait = testPicture(3, 3, 77);
    // Only the key counts for where the picture goes. "social" is no address, but it is not blank,
    // and that is enough for the picture to be saved.
    ImageLoader::SaveImage("42-social", portrait);
    ImageLoader::LoadImage(request("42"), collect());
    // Answered inside the call with the new picture, so saving replaced the memory entry as well
    // as the file.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(*got[1].pixels, portrait);
    std::ifstream in(ImageLoader::dataPath() / "42", std::ios::binary);
    // Reads the file back through the codec. The pixels can only be equal if the picture was saved
    // in a lossless format.
    auto decoded = PictureCodec::current().decode(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, portrait);
    // Without an address nothing is saved.
    ImageLoader::SaveImage("43- ", portrait);
    EXPECT_FALSE(ImageLoader::FileExist("43-x"));
}

// The second setting names the host to replace and the third the host and port to use instead. The
// path stays as it was, so the local server sees "/p/9.png".
TEST_F(ImageLoaderTest, ProductionHostIsFetchedFromTheDevelopmentHost) {
    ImageLoader::Configure({"avatar-placeholder", "portraits.zorvex.example",
                            "127.0.0.1:" + std::to_string(server.port())});
    server.fallback("/p/9.png", FakeReply::text(png));
    ImageLoader::LoadImage("9-http://portraits.zorvex.example/p/9.png", collect());
    ASSERT_TRUE(runUntil([&] { return got.size() == 1; }));
    ASSERT_NE(got[0].pixels, nullptr);
    EXPECT_EQ(server.requests().at(0).path, "/p/9.png");
}


}  // namespace
}  // namespace zorvex::testing

namespace zorvex::testing {
namespace {

// The failures of one key run from a retry at the next turn, through growing patience, to giving
// up after four requests. The record belongs to the key, and it holds until ForgetFailures.
TEST_F(ImageLoaderTest, ADeadPortraitBacksOffThenIsGivenUpUntilTheFailuresAreForgotten) {
    server.fallback("/p/dead.png", FakeReply::text("busy", 503));
    ImageLoader::LoadImage(request("9", "p/dead.png"), collect());
    // Half a second covers the first request and the quick retry. The pause before the third is
    // longer than that, but ends within the second that follows.
    engine.runFor(0.5);
    EXPECT_EQ(server.requestCount(), 2u) << "the first retry comes at the next turn, the next one waits";
    engine.runFor(1.0);
    EXPECT_EQ(server.requestCount(), 3u);
    ASSERT_TRUE(runUntil([&] { return got.size() == 1; }));
    EXPECT_TRUE(got[0].none());
    EXPECT_EQ(server.requestCount(), 4u);
    EXPECT_TRUE(ImageLoader::GaveUp("9-x"));
    // Given up: answered at once, no request, whatever address is asked.
    got.clear();
    ImageLoader::LoadImage(request("9", "p/dead.png"), collect());
    // The same key with another address. It is refused as well, because giving up is remembered by
    // key and not by address.
    ImageLoader::LoadImage(request("9", "p/other.png"), collect());
    EXPECT_EQ(got.size(), 2u);
    // Far longer than the pauses seen above, so a retry put off rather than dropped would show in
    // the count.
    engine.runFor(30);
    EXPECT_EQ(server.requestCount(), 4u);
    EXPECT_EQ(ImageLoader::QueueLength(), 0u);

    // A pausing key does not hold the others up.
    server.fallback("/p/ok.png", FakeReply::text(png));
    // Two failures and then success: the third try is still below the four after which a key is
    // given up.
    server.script("/p/slow.png", {FakeReply::text("busy", 500), FakeReply::text("busy", 500), FakeReply::text(png)});
    got.clear();
    ImageLoader::LoadImage(request("10", "p/slow.png"), collect());
    engine.runFor(0.3);  // two failures: key 10 pauses
    ImageLoader::LoadImage(request("11", "p/ok.png"), collect());
    engine.runFor(0.3);
    // The one answer is for key 11, although key 10 was asked first. A pausing request gives up
    // its place, whereas a running download, as in the test above, keeps it.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].pixels, nullptr);
    ASSERT_TRUE(runUntil([&] { return got.size() == 2; }));
    EXPECT_NE(got[1].pixels, nullptr) << "the pausing key is fetched after its pause";

    // Back at the menu: the dead key is tried again, and a success ends its record.
    ImageLoader::ForgetFailures();
    EXPECT_FALSE(ImageLoader::GaveUp("9-x"));
    server.fallback("/p/dead.png", FakeReply::text(png));
    got.clear();
    ImageLoader::LoadImage(request("9", "p/dead.png"), collect());
    ASSERT_TRUE(runUntil([&] { return got.size() == 1; }));
    EXPECT_NE(got[0].pixels, nullptr);
}

TEST_F(ImageLoaderTest, JpegPortraitsAreDecodedAndKeptAsTheirFile) {
    // Only the size is compared below, because JPEG does not bring back the exact pixels.
    const std::string jpeg = jpegOf(testPicture(16, 8, 40), root / "p.jpg");
    ASSERT_FALSE(jpeg.empty());
    server.fallback("/p/face.jpg", FakeReply::text(jpeg));
    ImageLoader::LoadImage(request("5", "p/face.jpg"), collect());
    ASSERT_TRUE(runUntil([&] { return got.size() == 1; }));
    ASSERT_NE(got[0].pixels, nullptr);
    EXPECT_EQ(got[0].pixels->width, 16);
    EXPECT_EQ(got[0].pixels->height, 8);
    // From the folder once memory is gone.
    ImageLoader::Reset();
    got.clear();
    ImageLoader::LoadImage(request("5", "p/face.jpg"), collect());
    ASSERT_TRUE(runUntil([&] { return got.size() == 1; }));
    ASSERT_NE(got[0].pixels, nullptr);
    // Still one request after memory was emptied, so the second answer was decoded from the stored
    // file.
    EXPECT_EQ(server.requestCount(), 1u);
}

// The limit is on width times height: 20 x 10 = 200 and 11 x 10 = 110 are refused, while 10 x 10 =
// 100 is exactly at the limit and passes. Refused pictures answer none and leave no file.
TEST_F(ImageLoaderTest, PicturesAboveThePixelLimitAreRefusedBeforeDecoding) {
    ImageLoaderSettings settings;
    settings.maxPixels = 100;
    ImageLoader::Configure(settings);
    const std::string bigPng = *PictureCodec::current().encodePng(testPicture(20, 10, 3));
    const std::string bigJpeg = jpegOf(testPicture(11, 10, 3), root / "big.jpg");
    const std::string fitting = *PictureCodec::current().encodePng(testPicture(10, 10, 3));
    server.fallback("/p/big.png", FakeReply::text(bigPng));
    server.fallback("/p/big.jpg", FakeReply::text(bigJpeg));
    server.fallback("/p/fit.png", FakeReply::text(fitting));
    ImageLoader::LoadImage(request("1", "p/big.png"), collect());
    ImageLoader::LoadImage(request("2", "p/big.jpg"), collect());
    ImageLoader::LoadImage(request("3", "p/fit.png"), collect());
    ASSERT_TRUE(runUntil([&] { return got.size() == 3; }));
    EXPECT_TRUE(got[0].none());
    EXPECT_TRUE(got[1].none());
    EXPECT_NE(got[2].pixels, nullptr);
    EXPECT_FALSE(ImageLoader::FileExist("1-x"));
    EXPECT_FALSE(ImageLoader::FileExist("2-x"));
    // Refused once is refused: no second download.
    ImageLoader::LoadImage(request("1", "p/big.png"), collect());
    engine.runFor(1);
    EXPECT_EQ(got.size(), 4u);
    EXPECT_EQ(server.requestCount(), 3u);
    // A file put in the folder behind the loader's back is not decoded either.
    std::ofstream(ImageLoader::dataPath() / "7", std::ios::binary) << bigPng;
    got.clear();
    ImageLoader::LoadImage(request("7", "p/big.png"), collect());
    ASSERT_TRUE(runUntil([&] { return got.size() == 1; }));
    EXPECT_TRUE(got[0].none());
    EXPECT_TRUE(logs.containsText("above the limit"));
}

// Runs without the fixture, so it has to install the codec itself before current() is used.
TEST(PictureFileSize, ReadsTheDeclaredSizeOfPngAndJpegHeaders) {
    PictureCodec::install(std::make_shared<SdlPictureCodec>());
    const std::string png = *PictureCodec::current().encodePng(testPicture(300, 7, 1));
    const std::string jpeg = jpegOf(testPicture(33, 65, 1), std::filesystem::temp_directory_path() /
                                                               ("zorvex-size-" + std::to_string(::getpid()) + ".jpg"));
    struct Case {
        std::string name, bytes;
        std::optional<std::pair<int, int>> size;
    };
    std::string zeroWidth = png;
    // In a PNG, 8 signature bytes, a 4 byte length and the 4 byte name IHDR come first, so bytes
    // 16 to 19 hold the width and 20 to 23 the height, high byte first.
    for (int i = 16; i < 20; ++i) zeroWidth[static_cast<std::size_t>(i)] = 0;
    std::string huge = png;  // 65535 x 65535 declared in a tiny file
    // Sets the low two bytes of each number: 00 00 ff ff is 65535. The header's checksum is left
    // unchanged, so the reader must report the declared size without checking it.
    for (int i = 16; i < 24; ++i) huge[static_cast<std::size_t>(i)] = (i == 18 || i == 19 || i == 22 || i == 23) ? '\xff' : 0;
    // Twenty bytes of the PNG hold the width but not the height, and forty bytes of the JPEG end
    // before the part that gives its size. Both must give no size, as must a width of zero, and
    // nothing may be read past the end.
    const std::vector<Case> cases = {
        {"png", png, std::pair{300, 7}},
        {"jpeg", jpeg, std::pair{33, 65}},
        {"huge png", huge, std::pair{65535, 65535}},
        {"png cut short", png.substr(0, 20), std::nullopt},
        {"jpeg cut short", jpeg.substr(0, 40), std::nullopt},
        {"zero width", zeroWidth, std::nullopt},
        {"text", "<html>", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto size = pictureFileSize(c.bytes);
        // Stops the test when one side has a size and the other has none. After this, a size that
        // was read means that c.size may be followed too.
        ASSERT_EQ(size.has_value(), c.size.has_value()) << c.name;
        if (size) {
            EXPECT_EQ(size->width, c.size->first) << c.name;
            EXPECT_EQ(size->height, c.size->second) << c.name;
        }
    }
}

}  // namespace
}  // namespace zorvex::testing
