// The shared player portrait, headless: its layout, the picture from the portrait loader, the
// points, the entrance animation and the signed-in player's updates.
#include "app/widgets/portrait_control.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/session/game.h"
#include "net/image/image_loader.h"
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/memory_preferences.h"
#include "platform/paths.h"
#include "platform/picture.h"
#include "platform/scene/layout_file.h"
#include "platform/scene/pictures.h"
#include "platform/sdl/picture/sdl_picture_codec.h"
#include "platform/sim/headless_ui.h"

namespace zorvex {
namespace {

// Serves pictures by address; held answers wait until released.
class PictureHttp final : public HttpClient {
public:
    std::map<std::string, std::string> files;
    bool hold = false;

    // Either completes the wait before returning it or parks the completer with its address. A
    // parked request is looked up in files at release, not at sending, so a change to files in
    // between affects its answer.
    OutsideWait<HttpResponse> send(HttpRequest request) override {
        auto [wait, completer] = makeOutsideWait<HttpResponse>();
        if (hold) held_.emplace_back(request.url, std::move(completer));
        else completer.complete(answer(request.url));
        // wait is a structured binding, which a plain return would try to copy; the move must be
        // spelled out.
        return std::move(wait);
    }
    std::size_t activeTransfers() const override { return held_.size(); }
    // Answers all parked requests but leaves hold as it is, so requests sent afterwards are parked
    // again while hold is true.
    void release() {
        // The list is moved out before the loop: completing an answer may lead to another send,
        // which would otherwise grow the vector being walked.
        auto held = std::move(held_);
        for (auto& [url, c] : held) c.complete(answer(url));
    }

private:
    HttpResponse answer(const std::string& url) const {
        auto it = files.find(url);
        if (it == files.end()) return HttpResponse{404, "HTTP status 404", "missing"};
        return HttpResponse{200, "", it->second};
    }
    std::vector<std::pair<std::string, Completer<HttpResponse>>> held_;
};

// Makes an opaque grey square. Every byte is first set to the shade, then each fourth byte from
// index 3, the alpha, to 255; side 8 gives 256 bytes, 64 of them alpha. The tests use different
// sides so that the width tells which picture arrived.
Picture square(int side, std::uint8_t shade) {
    Picture p;
    p.width = p.height = side;
    p.rgba.assign(static_cast<std::size_t>(side * side * 4), shade);
    for (std::size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
    return p;
}

class Portrait : public ::testing::Test {
protected:
    void SetUp() override {
        // Counts the tests run in this process. Together with the process id it gives each test a
        // data folder of its own, so pictures stored by one test or a parallel run are not found
        // by another.
        static int serial = 0;
        folder = std::filesystem::temp_directory_path() /
                 ("zorvex-portrait-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        setDataFolder(folder);
        scene::Resources::setRoot(std::string(ZORVEX_SOURCE_DIR) + "/assets");
        // The prefab refers to its components by type, so the control is registered before the
        // prefab is instantiated below.
        PortraitControl::registerType();
        PictureCodec::install(std::make_shared<SdlPictureCodec>());
        previous = HttpClient::install(http);
        Preferences::install(std::make_unique<MemoryPreferences>());
        Game::ResetState();
        ImageLoader::Configure({});
        ImageLoader::Reset();
        // The served files are real PNG bytes, so a loaded picture passes through decoding as
        // well. Encoding uses the installed codec, hence its place after the install above.
        http->files["http://pics/7.png"] = *PictureCodec::current().encodePng(square(8, 40));
        http->files["http://pics/7b.png"] = *PictureCodec::current().encodePng(square(6, 200));
        http->files["http://pics/8.png"] = *PictureCodec::current().encodePng(square(5, 90));
        scene::Node& canvas = ui.scenes().createScene("Test").createRoot("Canvas");
        scene::Node* made = scene::Resources::instantiate(PortraitControl::kPrefab, &canvas);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // portrait without checking it. TearDown still runs.
        ASSERT_NE(made, nullptr);
        portrait = made->getComponent<PortraitControl>();
        ASSERT_NE(portrait, nullptr);
        ui.automation().frames(1);
    }
    // The scene and the portrait are fixture members or owned by them, so they still exist here
    // and go after this method. The loader is reset before the HTTP client it was tested with is
    // replaced.
    void TearDown() override {
        ImageLoader::Reset();
        HttpClient::install(previous);
        Game::ResetState();
        setDataFolder({});
        scene::Resources::setRoot("assets");
        std::error_code ec;
        // The error code overload keeps a failed removal from throwing out of the teardown.
        std::filesystem::remove_all(folder, ec);
    }
    const std::string& sprite() const { return portrait->portraitImage->sprite; }
    float scale() const { return portrait->node().transform().localScale.x; }

    std::filesystem::path folder;
    SimClock clock;
    Engine engine{clock};
    sim::HeadlessUi ui{engine};
    std::shared_ptr<PictureHttp> http = std::make_shared<PictureHttp>();
    std::shared_ptr<HttpClient> previous;
    // Owned by the scene, not by the fixture. Once its node has been destroyed the pointer
    // dangles.
    PortraitControl* portrait = nullptr;
};

TEST_F(Portrait, ShowsAUsersNamePointsAndPicture) {
    ASSERT_NE(portrait->nameLabel, nullptr);
    ASSERT_NE(portrait->pointsLabel, nullptr);
    ASSERT_NE(portrait->titleLabel, nullptr);
    EXPECT_EQ(sprite(), "no-winner-avatar");
    portrait->Set(UserInfo{7, "Ann", 3, 12345, "http://pics/7.png"});
    EXPECT_EQ(portrait->ID(), 7);
    EXPECT_EQ(portrait->nameLabel->text(), "Ann");
    EXPECT_EQ(portrait->PointsText(), "12,345");
    EXPECT_EQ(portrait->Points, 12345);
    EXPECT_TRUE(portrait->titleLabel->node().activeSelf());
    ui.automation().frames(5);
    // The loader's key is the user id, a dash and the address; PictureName turns that key into the
    // sprite name under which the pixels are registered.
    const std::string name = PortraitControl::PictureName("7-http://pics/7.png");
    EXPECT_EQ(sprite(), name);
    ASSERT_NE(scene::Pictures::pixels(name), nullptr);
    // 8 is the side of the square served at this address, so the pixels are the downloaded ones
    // and not a placeholder.
    EXPECT_EQ(scene::Pictures::pixels(name)->width, 8);

    // A user without a picture file keeps the picture shown; a given picture is shown at once.
    portrait->Set(UserInfo{9, "Cy", 0, 5, ""});
    ui.automation().frames(3);
    EXPECT_EQ(sprite(), name);
    // This overload takes a sprite name instead of a user, so nothing is fetched and the sprite
    // changes without a frame passing.
    portrait->Set(std::string("trophy"), "Dee", std::nullopt);
    EXPECT_EQ(sprite(), "trophy");
    EXPECT_EQ(portrait->PointsText(), "0") << "no points given: 0";
    // A picture that never arrives leaves the previous one.
    portrait->Set(UserInfo{10, "Eve", 0, 1, "http://pics/absent.png"});
    // The address is not in files, so the client answers 404. The frames give that answer time to
    // arrive and be ignored.
    ui.automation().frames(5);
    EXPECT_EQ(sprite(), "trophy");
}

TEST_F(Portrait, APictureForAUserNoLongerShownIsIgnored) {
    http->hold = true;
    portrait->Set(UserInfo{7, "Ann", 0, 1, "http://pics/7.png"});
    // Gives the request for user 7 time to reach the client, where it is held.
    ui.automation().frames(2);
    portrait->Set(UserInfo{8, "Bob", 0, 2, ""});  // the row now shows someone else
    // The late answer is a valid picture for user 7. Only the change of user can keep it off the
    // row, so the sprite must still be the initial one.
    http->release();
    ui.automation().frames(5);
    EXPECT_EQ(sprite(), "no-winner-avatar");
    EXPECT_EQ(portrait->nameLabel->text(), "Bob");
}

TEST_F(Portrait, PointsAndTheirFormats) {
    struct Case {
        double points;
        std::optional<std::string> format;
        std::string shown;
        std::int64_t kept;
    };
    // The text rounds while the stored value drops the fraction toward zero: 1234.9 shows 1,235
    // and keeps 1234, and -5.7 shows -6 and keeps -5. A format may be a bare number format such as
    // N2 or a text with a {0} placeholder; an empty one acts like none.
    const Case cases[] = {
        {1234.9, std::nullopt, "1,235", 1234},
        {-5.7, std::nullopt, "-6", -5},
        {1234.9, std::string("N2"), "1,234.90", 1234},
        {1234567, std::string("{0} pts"), "1,234,567 pts", 1234567},
        {0, std::string(""), "0", 0},
    };
    for (const Case& c : cases) {
        portrait->SetPoints(c.points, c.format);
        EXPECT_EQ(portrait->PointsText(), c.shown) << c.points;
        EXPECT_EQ(portrait->Points, c.kept) << c.points;
    }
    portrait->SetScale(0.5f, 2);
    EXPECT_FLOAT_EQ(portrait->node().find("Portrait").transform().localScale.x, 0.5f);
    // The points do not take the second argument as it is: 2 leads to a scale of 2.1.
    EXPECT_FLOAT_EQ(portrait->pointsObj->transform().localScale.y, 2.1f);
}

TEST_F(Portrait, EntranceGrowsPastFullSizeAndSettles) {
    // The last two arguments are the starting and the largest scale. Growing from 0.8 to 1.1 at
    // 0.75 a second takes 0.4 s, or 24 frames at 60 a second.
    portrait->Set(UserInfo{9, "Cy", 0, 5, ""}, true, 0.8f, 1.1f);
    EXPECT_FLOAT_EQ(scale(), 0.8f);
    EXPECT_FLOAT_EQ(portrait->canvasGroup->alpha, 0.f);
    EXPECT_EQ(portrait->state, 1);
    ui.automation().frames(12);  // 0.2 s: growing at 0.75 a second, fading in at 1.8
    // After 0.2 s the scale is 0.8 + 0.75 * 0.2 = 0.95 and the alpha 1.8 * 0.2 = 0.36.
    EXPECT_NEAR(scale(), 0.95f, 0.01f);
    EXPECT_NEAR(portrait->canvasGroup->alpha, 0.36f, 0.02f);
    ui.automation().frames(13);  // past 0.4 s: at the largest scale, on the way back
    EXPECT_EQ(portrait->state, 2);
    ui.automation().frames(6);  // 0.1 s back at 0.65 a second
    // 31 frames have run, about 7 of them since the peak at frame 24. The expected value is 1.1 -
    // 0.65 * 0.108, about 1.03; one frame moves the scale by about 0.011, so the tolerance of
    // 0.015 allows for the frame in which it turned.
    EXPECT_NEAR(scale(), 1.1f - 0.65f * (6.5f / 60.f), 0.015f);
    // The way back covers 0.1 at 0.65 a second, about 0.15 s or 10 frames, so 30 more are ample.
    // The scale must end at exactly 1, not slightly below.
    ui.automation().frames(30);
    EXPECT_EQ(portrait->state, 0);
    EXPECT_FLOAT_EQ(scale(), 1.f);
    EXPECT_FLOAT_EQ(portrait->canvasGroup->alpha, 1.f);
}

TEST_F(Portrait, TheSignedInPlayersPortraitFollowsTheirPictureAndName) {
    // Set before the portrait is filled, because Set marks it as the local user's when the ids
    // match.
    Game::userID = 7;
    portrait->Set(UserInfo{7, "Ann", 0, 1, "http://pics/7.png"});
    EXPECT_TRUE(portrait->localUser);
    ui.automation().frames(5);
    // A new photo: the old one leaves the loader's caches, then the portrait file name changes.
    ImageLoader::RemoveImage("7-http://pics/7.png");
    Game::setUserPortrait("http://pics/7b.png");
    ui.automation().frames(5);
    EXPECT_EQ(sprite(), PortraitControl::PictureName("7-http://pics/7b.png"));
    ASSERT_NE(scene::Pictures::pixels(sprite()), nullptr);
    // 6 is the side of the new picture; the old one would give 8.
    EXPECT_EQ(scene::Pictures::pixels(sprite())->width, 6);
    Game::setUsername("Annie");
    // No frame passes between the change and the check: the portrait takes the new name within the
    // call.
    EXPECT_EQ(portrait->nameLabel->text(), "Annie");

    // Reused for another player, it no longer follows the signed-in one.
    portrait->Set(UserInfo{8, "Bob", 0, 2, "http://pics/8.png"});
    ui.automation().frames(5);
    Game::setUsername("Ann again");
    Game::setUserPortrait("http://pics/7.png");
    // Long enough for a wrongly requested picture to arrive, so the checks below would notice it.
    ui.automation().frames(5);
    EXPECT_EQ(portrait->nameLabel->text(), "Bob");
    EXPECT_EQ(sprite(), PortraitControl::PictureName("8-http://pics/8.png"));

    // Gone, it hears nothing more.
    portrait->Set(UserInfo{7, "Ann", 0, 1, "http://pics/7.png"});
    http->hold = true;
    Game::setUserPortrait("http://pics/7b.png");
    // Destruction is queued, and the frames after it carry it out; portrait must not be used from
    // then on. Held answers are released and the name changed only afterwards, so a callback that
    // still reached the control would touch a destroyed object. There is nothing to compare: the
    // test passes by running to its end.
    ui.scenes().queueDestroy(portrait->node());
    ui.automation().frames(2);
    http->release();
    ui.automation().frames(3);
    Game::setUsername("nobody listens");
}

}  // namespace
}  // namespace zorvex
