// The drifting background pattern: its drift, the wrap past the top, and that it moves as
// ambient motion does (whole steps of the ambient rate, resting while the player is idle).
#include <gtest/gtest.h>

#include "app/widgets/pattern_animation.h"
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/scene/layout_file.h"
#include "platform/sim/headless_ui.h"

namespace zorvex {
namespace {

class PatternAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        PatternAnimation::registerTypes();
        const char* layout = R"({"root": {"name": "Pattern", "components": [{"type": "PatternAnimation"}],
          "children": [
            {"name": "Slow", "rect": {"pos": [100, 1992]}, "components": [{"type": "PatternProperties", "rotation": 30}]},
            {"name": "Fast", "rect": {"pos": [-50, 0]}, "components": [{"type": "PatternProperties", "speed": 2}]},
            {"name": "Still"}]}})";
        ui.scenes().activeScene().addRoot(scene::parsePrefab(layout, "pattern-test"));
        ui.scenes().ambientRate = 5;
        ui.automation().frame();
        animation = ui.scenes().find("Pattern")->getComponent<PatternAnimation>();
        ASSERT_NE(animation, nullptr);
    }
    scene::Vec2 at(const char* name) { return ui.scenes().find(std::string("Pattern/") + name)->transform().anchoredPosition; }

    SimClock clock;
    Engine engine{clock};
    sim::HeadlessUi ui{engine};
    PatternAnimation* animation = nullptr;
};

TEST_F(PatternAnimationTest, ShapesDriftAndWrapPastTheTop) {
    ASSERT_EQ(animation->objects.size(), 2u) << "only shapes with properties";
    const scene::Vec2 fast = at("Fast");
    animation->step(1.0);
    EXPECT_FLOAT_EQ(at("Fast").x, fast.x + 6);
    EXPECT_FLOAT_EQ(at("Fast").y, fast.y + 10);
    // 1992 + 5 stays below 2000 after 1 s; after 2 s it passes and re-enters from below, mirrored.
    EXPECT_FLOAT_EQ(at("Slow").y, 1997);
    animation->step(1.0);
    EXPECT_FLOAT_EQ(at("Slow").y, -2002);
    EXPECT_FLOAT_EQ(at("Slow").x, -106);
    EXPECT_FLOAT_EQ(animation->objects[0].angle, -60) << "turns by the negated rotation";
    EXPECT_FLOAT_EQ(at("Still").x, 0);
}

TEST_F(PatternAnimationTest, ItMovesInAmbientStepsAndRestsWhileIdle) {
    const float start = at("Fast").y;
    ui.automation().frames(5);  // 5 frames of 1/60 s: less than one step of 1/5 s
    EXPECT_FLOAT_EQ(at("Fast").y, start);
    ui.automation().frames(10);
    EXPECT_NEAR(at("Fast").y, start + 2, 1e-3) << "one step of 0.2 s at speed 2";
    // Left alone past the idle pause, nothing moves (and nothing needs drawing).
    ui.scenes().ambientIdlePause = 1;
    ui.automation().advance(1.2);
    const float rested = at("Fast").y;
    ui.automation().advance(2.0);
    EXPECT_FLOAT_EQ(at("Fast").y, rested);
}

// In a window of 0.5 pixels a unit, a shape stands on whole pixels: a drift of less than one
// leaves it where it was (nothing to draw), yet over time it follows the exact drift.
TEST_F(PatternAnimationTest, InAWindowShapesMoveInWholePixels) {
    ui.scenes().pixelsPerUnit = 0.5f;
    const scene::Vec2 start = at("Fast");
    const struct {
        double seconds;
        float dy;  // units moved since the start, at speed 2 (10 units a second)
    } steps[] = {{0.08, 0}, {0.08, 2}, {0.08, 2}, {0.08, 4}, {1.0, 14}};
    for (const auto& s : steps) {
        animation->step(s.seconds);
        EXPECT_FLOAT_EQ(at("Fast").y - start.y, s.dy);
    }
    // x: 6 units a second, 7.92 exact after 1.32 s, shown on the 2-unit grid.
    EXPECT_FLOAT_EQ(at("Fast").x - start.x, 8);
    EXPECT_NEAR(animation->objects[1].at.y - start.y, 13.2, 1e-3) << "the exact place is kept";
}

}  // namespace
}  // namespace zorvex
