// The demo layout played headless through the automation API, and the art recipes.
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene/art.h"
#include "platform/scene/layout_file.h"
#include "platform/scene/pictures.h"
#include "platform/sim/headless_ui.h"
#include "tools/zorvex-view/demo_control.h"

#include <gtest/gtest.h>

namespace zorvex::scene {
namespace {

// Loads the demo scene anew for each test and steps it past its opening animation, so that a test
// can tap and measure at once. Member order matters: the engine is built on the clock and the UI
// on the engine, and they are destroyed the other way round.
class SceneDemo : public ::testing::Test {
protected:
    SceneDemo() : engine(clock), ui(engine) {
        // Taken from the source tree and not from the working directory. The root is static state
        // that outlives the fixture, so the destructor sets it back for the tests that follow.
        Resources::setRoot(std::string(ZORVEX_SOURCE_DIR) + "/assets");
        view::DemoControl::registerType();
        op = ui.scenes().loadScene("demo");
        // loadScene hands back an operation that may still be running; it gets two frames to
        // finish.
        ui.automation().frames(2);
        ui.automation().advance(0.5);  // the panel's scale-in
    }
    ~SceneDemo() override { Resources::setRoot("assets"); }
    Automation& a() { return ui.automation(); }

    SimClock clock;
    Engine engine;
    sim::HeadlessUi ui;
    std::shared_ptr<AsyncOperation> op;
};

TEST_F(SceneDemo, PlaysLikeAPersonWould) {
    // Ends the test here if the scene did not load, since the later steps look up its nodes.
    ASSERT_TRUE(op->isDone());
    ASSERT_FALSE(op->failed());
    EXPECT_EQ(a().text("Canvas/Panel/Title"), "Zorvex");
    ASSERT_TRUE(a().type("Canvas/Panel/Name", "alice"));
    EXPECT_EQ(a().text("Canvas/Panel/Name"), "Alice");  // a name field capitalises
    ASSERT_TRUE(a().tap("Canvas/Panel/Buttons/Play"));
    EXPECT_EQ(a().text("Canvas/Panel/Title"), "Hi, Alice!");
    ASSERT_TRUE(a().tap("Canvas/Panel/Options/Sound"));
    EXPECT_EQ(a().text("Canvas/Panel/Options/Label"), "Sound effects off");
    // Rows are cloned from the hidden first row; the list scrolls to show the last one.
    Node& content = a().find("Canvas/Panel/List/Viewport/Content");
    EXPECT_FALSE(content.child(0)->activeSelf());
    // The hidden template stays in the list as child 0, so the count is one more than the number
    // of rows.
    EXPECT_EQ(content.childCount(), 1u + view::DemoControl::kRows);
    ASSERT_TRUE(a().tap("Canvas/Panel/Buttons/Challenge"));
    // Text can be read from a row that is scrolled out of view, while a tap on the same row is
    // refused.
    EXPECT_EQ(a().text("Canvas/Panel/List/Viewport/Content/Row9/Name"), "Challenger 1");
    EXPECT_FALSE(a().tap("Canvas/Panel/List/Viewport/Content/Row9"));  // below the visible part
    // A long upward drag brings the end of the list into the visible part, and the same tap then
    // works.
    ASSERT_TRUE(a().drag("Canvas/Panel/List", {0, 2000}));
    EXPECT_TRUE(a().tap("Canvas/Panel/List/Viewport/Content/Row9"));
}

TEST_F(SceneDemo, EveryTextFitsItsBoxAndNothingOverlapsInThePanel) {
    std::vector<Text*> texts;
    a().find("Canvas").getComponentsInChildren(texts, false);
    // Without a lower bound, an empty list would let the loop below pass without checking
    // anything.
    ASSERT_GT(texts.size(), 10u);
    for (Text* t : texts) {
        if (!t->node().activeInHierarchy()) continue;
        EXPECT_TRUE(t->fitsBox()) << t->node().path() << ": " << t->layout().width << " x " << t->layout().height << " in "
                                  << t->node().size().x << " x " << t->node().size().y;
    }
    // The panel's sections are stacked without overlapping and stay inside the panel.
    const char* sections[] = {"Title", "Frame", "Buttons", "Options", "Name", "List"};
    Node& panel = a().find("Canvas/Panel");
    const Rect p = panel.worldRect();
    for (std::size_t i = 0; i < std::size(sections); ++i) {
        const Rect r = panel.find(sections[i]).worldRect();
        // Two opposite corners are enough to show that one upright rectangle lies inside another.
        EXPECT_TRUE(p.contains({r.x, r.y}) && p.contains({r.xMax(), r.yMax()})) << sections[i];
        if (i > 0) {
            // y grows upwards, so the top of this section must not lie above the bottom of the
            // previous one; touching edges are allowed.
            EXPECT_LE(r.yMax(), panel.find(sections[i - 1]).worldRect().y) << sections[i] << " overlaps " << sections[i - 1];
        }
    }
    // Touch targets are big enough for a thumb.
    for (const char* b : {"Buttons/Play", "Buttons/Challenge", "Buttons/Settings", "Options/Sound", "Name"})
        EXPECT_GE(panel.find(b).worldRect().height, 110.f) << b;
}

TEST(SceneArt, EveryRecipeDrawsAndNamedPicturesExist) {
    Resources::setRoot(std::string(ZORVEX_SOURCE_DIR) + "/assets");
    ArtLibrary lib;
    LogCapture log;
    EXPECT_GT(lib.loadFolder(Resources::root() + "/art"), 30);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
    for (const char* name : {"frame_white", "frame_bluestars", "icon_warning", "rocket", "no-winner-avatar", "multiplier2x", "coin",
                             "image_timer33", "trophy", "star", "image_rateus_overlay"})
        EXPECT_NE(lib.find(name), nullptr) << name;
    for (const ArtRecipe& r : lib.recipes()) {
        const Bitmap b = ArtLibrary::rasterize(r);
        int opaque = 0;
        // Alpha is the fourth byte of a pixel, hence the start at 3 and the step of 4.
        for (std::size_t i = 3; i < b.rgba.size(); i += 4) opaque += b.rgba[i] > 200;
        // More than a fiftieth of the pixels must be opaque: for a 100 x 100 picture, more than
        // 200.
        EXPECT_GT(opaque, b.width * b.height / 50) << r.name << " is (nearly) empty";
    }
    // A star: solid in the middle, empty in the corners, soft at the edge.
    const Bitmap star = ArtLibrary::rasterize(*lib.find("star"));
    EXPECT_GT(star.pixel(64, 64).a, 0.99f);
    EXPECT_LT(star.pixel(2, 2).a, 0.01f);
    Resources::setRoot("assets");
}

TEST(SceneArt, ABadRecipeNamesItsFileAndPicture) {
    ArtLibrary lib;
    try {
        lib.loadText(R"({"pictures": [{"name": "blob", "size": [10, 10], "shapes": [{"shape": "hexagon"}]}]})", "bad.json");
        FAIL() << "must throw";
    } catch (const SceneError& e) {
        // The whole text is fixed: file, picture, then the fault, which leads straight to the
        // entry.
        EXPECT_STREQ(e.what(), "bad.json: picture 'blob': unknown shape \"hexagon\"");
    }
    // The error has to come from reading the recipe, without a call to rasterize.
    EXPECT_THROW(lib.loadText(R"({"pictures": [{"name": "huge", "size": [100000, 10]}]})", "bad.json"), SceneError);
}

}  // namespace
}  // namespace zorvex::scene
