// Nodes, transforms, layout groups, lookup, instantiate, destruction and the life cycle.
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/tween.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvex::scene {
namespace {

struct RectCase {
    const char* what;
    RectTransform t;
    Rect expected;  // on the 1080 x 1920 canvas
};

TEST(SceneTransform, AnchorsPivotPositionAndSizeGiveTheCanvasRect) {
    auto rt = [](Vec2 amin, Vec2 amax, Vec2 pivot, Vec2 pos, Vec2 size, Vec2 scale = {1, 1}) {
        RectTransform t;
        t.anchorMin = amin;
        t.anchorMax = amax;
        t.pivot = pivot;
        t.anchoredPosition = pos;
        t.sizeDelta = size;
        t.localScale = scale;
        return t;
    };
    // Anchors times canvas size give a point or a span, the position moves the pivot away from it,
    // and the size extends around the pivot. Top-left case: anchor (0, 1920), pivot at (10, 1900),
    // bottom at 1900 - 50 = 1850. Full stretch: 1080 - 40 = 1040 wide, starting at 20. Mirrored
    // case: a box at x 340..540 flips about its right edge to 540..740, and its width stays
    // positive.
    const RectCase cases[] = {
        {"centred box", rt({.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100}), {440, 910, 200, 100}},
        {"top-left corner, pivot top-left", rt({0, 1}, {0, 1}, {0, 1}, {10, -20}, {100, 50}), {10, 1850, 100, 50}},
        {"bottom-right, pivot at the corner", rt({1, 0}, {1, 0}, {1, 0}, {0, 0}, {300, 300}), {780, 0, 300, 300}},
        {"full stretch with insets", rt({0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-40, -40}), {20, 20, 1040, 1880}},
        {"stretched along the top, 150 high", rt({0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 150}), {0, 1770, 1080, 150}},
        {"pivot moves the box, not the anchor", rt({.5f, .5f}, {.5f, .5f}, {0, 0}, {0, 0}, {100, 100}), {540, 960, 100, 100}},
        {"scale about the pivot", rt({.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100}, {2, 2}), {340, 860, 400, 200}},
        // A tab indicator mirrored about the pivot on its right edge: the same box on the other side.
        {"mirrored about the pivot", rt({.5f, .5f}, {.5f, .5f}, {1, .5f}, {0, 0}, {200, 100}, {-1, 1}), {540, 910, 200, 100}},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.what);
        Node root("Root");
        // The canvas supplies the 1080 x 1920 area that the child's anchors refer to.
        root.addComponent<Canvas>();
        Node* n = root.addChild("Box");
        n->setTransform(c.t);
        const Rect r = n->worldRect();
        EXPECT_NEAR(r.x, c.expected.x, 0.01);
        EXPECT_NEAR(r.y, c.expected.y, 0.01);
        EXPECT_NEAR(r.width, c.expected.width, 0.01);
        EXPECT_NEAR(r.height, c.expected.height, 0.01);
    }
}

TEST(SceneTransform, ParentScaleCarriesToChildrenAndSetSizeKeepsAnchors) {
    Node root("Root");
    root.addComponent<Canvas>();
    Node* panel = root.addChild("Panel");
    panel->transform().sizeDelta = {400, 400};
    panel->transform().localScale = {0.5f, 0.5f};
    Node* child = panel->addChild("Child");
    child->transform().anchorMin = {0, 0};
    // Spans the parent's full width along its bottom edge, so sizeDelta.x holds just the
    // difference from 400.
    child->transform().anchorMax = {1, 0};
    child->transform().pivot = {0.5f, 0};
    // Takes the wanted size and works back to sizeDelta: 400 - 400 = 0 across and 100 - 0 = 100
    // up. The anchors are left as they are.
    child->setSize({400, 100});
    EXPECT_EQ(child->transform().sizeDelta, (Vec2{0, 100}));  // the anchors already span 400
    // Panel: 400 x 400 centred, scaled by half about its centre: 200 x 200 at (440, 860).
    const Rect r = child->worldRect();
    // The child sits on the panel's bottom edge and takes over its scale, so 400 x 100 becomes 200
    // x 50.
    EXPECT_NEAR(r.x, 440, 0.01);
    EXPECT_NEAR(r.y, 860, 0.01);
    EXPECT_NEAR(r.width, 200, 0.01);
    EXPECT_NEAR(r.height, 50, 0.01);
}

// The reference is to a child that belongs to the parent, so the tree must stay alive while a test
// uses it.
Node& makeRow(Node& parent, const std::string& name, Vec2 size) {
    Node* n = parent.addChild(name);
    n->transform().sizeDelta = size;
    return *n;
}

TEST(SceneLayoutGroup, VerticalStacksFromTheTopWithPaddingAndSpacing) {
    Node root("Root");
    root.addComponent<Canvas>();
    Node* list = root.addChild("List");
    list->transform().sizeDelta = {500, 1000};  // centred: x 290..790, y 460..1460
    auto& g = list->addComponent<VerticalLayoutGroup>();
    // The order is left, right, top, bottom: 290 + 10 = 300, 790 - 20 = 770 and 1460 - 30 = 1430
    // give the inner box.
    g.padding = {10, 20, 30, 0};
    g.spacing = 5;
    g.childAlignment = Alignment::UpperCenter;
    Node& a = makeRow(*list, "A", {100, 50});
    Node& b = makeRow(*list, "B", {200, 80});
    Node& hidden = makeRow(*list, "Hidden", {999, 999});
    // An inactive child takes up neither room nor spacing; otherwise C would land 999 + 5 lower.
    hidden.setActive(false);
    Node& c = makeRow(*list, "C", {100, 10});
    // The group places its children during this call, so their rectangles are read after it.
    rebuildLayout(root);
    // Inner box: x 300..770 (centre 535), top 1430.
    EXPECT_EQ(a.worldRect(), (Rect{485, 1380, 100, 50}));
    // B hangs 5 below A, at 1380 - 5 - 80 = 1295, and C 5 below B, at 1295 - 5 - 10 = 1280. The
    // rows keep their own widths and are centred on 535, so B begins at 535 - 100 = 435.
    EXPECT_EQ(b.worldRect(), (Rect{435, 1295, 200, 80}));
    EXPECT_EQ(c.worldRect(), (Rect{485, 1280, 100, 10}));
}

TEST(SceneLayoutGroup, HorizontalControlAndExpandShareTheWidth) {
    Node root("Root");
    root.addComponent<Canvas>();
    Node* bar = root.addChild("Bar");
    bar->transform().sizeDelta = {1000, 200};  // x 40..1040, y 860..1060
    auto& g = bar->addComponent<HorizontalLayoutGroup>();
    g.spacing = 10;
    // Control lets the group set the children's sizes; without it they would keep the sizes given
    // to makeRow, as in the vertical test.
    g.childControlWidth = true;
    g.childControlHeight = true;
    g.childForceExpandWidth = true;
    g.childForceExpandHeight = true;
    Node& a = makeRow(*bar, "A", {100, 10});
    Node& b = makeRow(*bar, "B", {300, 10});
    auto& fixed = b.addComponent<LayoutElement>();
    fixed.preferredWidth = 300;
    // Asks for no share of the spare width, but the forced expansion raises the weight to 1, so B
    // still grows by 295.
    fixed.flexibleWidth = 0;
    rebuildLayout(root);
    // 1000 - 10 spacing - (100 + 300) = 590 spare, shared by weight: A gets 1 (forced), B 1.
    EXPECT_NEAR(a.worldRect().width, 100 + 295, 0.01);
    EXPECT_NEAR(b.worldRect().width, 300 + 295, 0.01);
    EXPECT_NEAR(a.worldRect().x, 40, 0.01);
    // A's left edge, A's width and the spacing add up to 445.
    EXPECT_NEAR(b.worldRect().x, 40 + 395 + 10, 0.01);
    // Stretched from the row's own height of 10 to the full height of the bar.
    EXPECT_NEAR(a.worldRect().height, 200, 0.01);
}

TEST(SceneLayoutGroup, ContentSizeFitterGrowsAListToItsRows) {
    Node root("Root");
    root.addComponent<Canvas>();
    Node* content = root.addChild("Content");
    content->transform().anchorMin = content->transform().anchorMax = {0.5f, 1};
    // Hung by its top edge from the top of the canvas, so added height goes downwards and the top
    // stays at 1920.
    content->transform().pivot = {0.5f, 1};
    // The height of 0 is a starting value that the fitter replaces.
    content->transform().sizeDelta = {600, 0};
    auto& g = content->addComponent<VerticalLayoutGroup>();
    g.spacing = 10;
    g.padding = {0, 0, 20, 20};
    content->addComponent<ContentSizeFitter>().verticalFit = ContentSizeFitter::Fit::PreferredSize;
    for (int i = 0; i < 4; ++i) makeRow(*content, "Row" + std::to_string(i), {600, 100});
    rebuildLayout(root);
    // Top padding, four rows, three gaps and bottom padding make 470.
    EXPECT_NEAR(content->size().y, 20 + 4 * 100 + 3 * 10 + 20, 0.01);
    // The bottom of the last row lies 450 below the top of the canvas, at 1470; the bottom padding
    // comes after it.
    EXPECT_NEAR(content->child(3)->worldRect().y, 1920 - 20 - 4 * 100 - 3 * 10, 0.01);
}

TEST(SceneLookup, RequiredFindNamesTheWholePathOptionalOneIsQuiet) {
    Node root("Window");
    root.addChild("Frame")->addChild("Lists")->addChild("Row");
    EXPECT_EQ(root.find("Frame/Lists/Row").path(), "Window/Frame/Lists/Row");
    // A missing node is an ordinary answer here: null, with no exception.
    EXPECT_EQ(root.findOptional("Frame/Nope"), nullptr);
    LogCapture log;
    try {
        root.find("Frame/Missing/Row");
        FAIL() << "find must throw";
    } catch (const SceneError& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("Frame/Missing/Row"), std::string::npos) << m;
        // Names the first step that failed and the path reached so far, not the last part 'Row'.
        EXPECT_NE(m.find("no child 'Missing' under 'Window/Frame'"), std::string::npos) << m;
    }
    // The failure is both thrown and logged, and logged just once.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_TRUE(log.containsText("Frame/Missing/Row"));
}

// Records its life cycle in a shared journal.
struct Journal {
    std::vector<std::string> lines;
};
// Null while no SceneLife test is running, so a Recorder has to check it before writing.
Journal* gJournal = nullptr;

// Writes one entry, its tag and the name of the call, for each life-cycle call it gets, so that
// tests can compare whole sequences.
class Recorder : public Behaviour {
public:
    explicit Recorder(std::string t) : tag(std::move(t)) {}
    std::string tag;
    void awake() override { note("awake"); }
    void onEnable() override { note("onEnable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void lateUpdate() override { note("lateUpdate"); }
    void onDisable() override { note("onDisable"); }
    void onDestroy() override { note("onDestroy"); }
    // The copy constructor takes the tag along, so entries of a copied node read like those of its
    // original.
    std::unique_ptr<Component> clone() const override { return std::make_unique<Recorder>(*this); }

private:
    void note(const char* what) {
        // The fixture's scenes are destroyed after TearDown has cleared the pointer; calls made at
        // that time are dropped here.
        if (gJournal) gJournal->lines.push_back(tag + ":" + what);
    }
};

class SceneLife : public ::testing::Test {
protected:
    void SetUp() override { gJournal = &journal; }
    void TearDown() override { gJournal = nullptr; }
    Journal journal;
    SceneManager scenes;
    // Hands over the entries and empties the journal, so a check sees just what happened since the
    // last one.
    std::vector<std::string> take() {
        auto out = journal.lines;
        journal.lines.clear();
        return out;
    }
};

TEST_F(SceneLife, CallsComeInEngineOrderAndInactiveObjectsWaitForAwake) {
    Scene& s = scenes.createScene("Main");
    Node& root = s.createRoot("Root");
    Node* sleeping = root.addChild("Sleeping");
    sleeping->setActive(false);
    root.addComponent<Recorder>("R");  // awake + onEnable at once: the node is live
    sleeping->addComponent<Recorder>("S");
    EXPECT_EQ(take(), (std::vector<std::string>{"R:awake", "R:onEnable"}));
    // start waits for the first tick and comes before the first update in it.
    scenes.tick(1 / 60.);
    EXPECT_EQ(take(), (std::vector<std::string>{"R:start", "R:update", "R:lateUpdate"}));
    // Activating runs awake and onEnable inside the call, not at the next tick.
    sleeping->setActive(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"S:awake", "S:onEnable"}));
    // Sleeping keeps its own active flag but is off while its parent is, so both are told, parent
    // first.
    root.setActive(false);
    EXPECT_EQ(take(), (std::vector<std::string>{"R:onDisable", "S:onDisable"}));
    scenes.tick(1 / 60.);
    EXPECT_TRUE(take().empty());  // nothing runs on inactive nodes
    root.setActive(true);
    scenes.tick(1 / 60.);
    // awake does not come again for either, and R is not started twice. S was disabled before it
    // saw a tick, so its start comes now. The updates of both nodes are done before the first
    // lateUpdate.
    EXPECT_EQ(take(), (std::vector<std::string>{"R:onEnable", "S:onEnable", "S:start", "R:update", "S:update", "R:lateUpdate",
                                                "S:lateUpdate"}));
}

class Destroyer : public Behaviour {
public:
    Node* victim = nullptr;
    bool sawVictimAfterDestroy = false;
    void update() override {
        if (!victim) return;
        victim->destroy();
        // Looks for the node right after destroy, within the same update, to show that it is still
        // in the tree.
        sawVictimAfterDestroy = node().root()->findOptional("Victim") != nullptr;
        // Cleared so that a later update does not touch a node that is gone by then.
        victim = nullptr;
    }
};

TEST_F(SceneLife, DestructionWaitsForTheEndOfTheFrame) {
    Scene& s = scenes.createScene("Main");
    Node& root = s.createRoot("Root");
    Node* victim = root.addChild("Victim");
    victim->addComponent<Recorder>("V");
    victim->addChild("Inner")->addComponent<Recorder>("I");
    // A handle can be tested after its node is gone, which the raw pointer cannot.
    Node::Handle handle = victim->handle();
    root.addComponent<Destroyer>().victim = victim;
    take();
    // The frame is run in its parts and not with tick, so the state between update and the end of
    // the frame can be checked.
    scenes.update(1 / 60.);
    EXPECT_TRUE(root.getComponent<Destroyer>()->sawVictimAfterDestroy);
    EXPECT_TRUE(handle);
    scenes.lateUpdate();
    scenes.endOfFrame();
    EXPECT_FALSE(handle);
    EXPECT_EQ(root.findOptional("Victim"), nullptr);
    const auto lines = take();
    // V started and updated in this frame before it went; then both say goodbye, disable first.
    const std::vector<std::string> tail(lines.end() - 4, lines.end());
    // Both calls go parent first, and the whole subtree is disabled before the first onDestroy.
    EXPECT_EQ(tail, (std::vector<std::string>{"V:onDisable", "I:onDisable", "V:onDestroy", "I:onDestroy"}));
}

TEST_F(SceneLife, InstantiateCopiesTheSubtreeAndItsComponentsButNotListeners) {
    Scene& s = scenes.createScene("Main");
    Node& list = s.createRoot("List");
    Node* row = list.addChild("Row");
    row->setActive(false);  // the hidden template row
    row->transform().sizeDelta = {321, 45};
    auto& label = row->addChild("Label")->addComponent<Text>();
    label.setText("template");
    auto& button = row->addComponent<Button>();
    int clicks = 0;
    EventToken token = button.onClick.subscribe([&] { ++clicks; });
    row->addComponent<Recorder>("T");
    take();

    // The copy is placed under the same parent as its source, which makes two children.
    Node& copy = instantiate(*row);
    EXPECT_EQ(copy.parent(), &list);
    EXPECT_EQ(list.childCount(), 2u);
    EXPECT_EQ(copy.transform().sizeDelta, (Vec2{321, 45}));
    EXPECT_EQ(copy.find("Label").getComponent<Text>()->text(), "template");
    // The text is equal but the component is another one, so changing one row leaves the other
    // alone.
    EXPECT_NE(copy.find("Label").getComponent<Text>(), &label);
    EXPECT_TRUE(take().empty());  // inactive like its template
    copy.setActive(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"T:awake", "T:onEnable"}));
    copy.getComponent<Button>()->press();
    EXPECT_EQ(clicks, 0);  // runtime listeners stay with the original
    button.press();
    EXPECT_EQ(clicks, 1);  // the original keeps its listener
}

class Thrower : public Behaviour {
public:
    void update() override { throw std::runtime_error("boom"); }
};

TEST_F(SceneLife, AThrowingBehaviourIsLoggedAndTheFrameGoesOn) {
    Scene& s = scenes.createScene("Main");
    Node& root = s.createRoot("Root");
    root.addComponent<Thrower>();
    // Comes after the throwing node in the tree, so its entries show that the exception did not
    // cut the round of updates short.
    root.addChild("After")->addComponent<Recorder>("A");
    take();
    LogCapture log;
    scenes.tick(1 / 60.);
    EXPECT_TRUE(log.containsText("update on 'Root' failed: boom"));
    EXPECT_EQ(take(), (std::vector<std::string>{"A:start", "A:update", "A:lateUpdate"}));
}

}  // namespace
}  // namespace zorvex::scene

namespace zorvex::scene {
namespace {

TEST(SceneTween, PlaysOnEnableEasesToItsEndAndLoops) {
    SceneManager scenes;
    Node& root = scenes.createScene("Main").createRoot("Root");
    // Inactive while the tween is set up, because it starts playing when it is enabled.
    root.setActive(false);
    auto& scaleIn = root.addComponent<Tween>();
    scaleIn.ease = Tween::Ease::Linear;
    scaleIn.from = {0.5f, 0.5f};
    scaleIn.duration = 0.5f;
    int done = 0;
    EventToken t = scaleIn.onComplete.subscribe([&] { ++done; });
    root.setActive(true);
    EXPECT_FLOAT_EQ(root.transform().localScale.x, 0.5f);  // starts at once, not a frame late
    // 15 frames are 0.25 s, half of the duration: 0.5 + 0.5 * 0.5 = 0.75.
    for (int i = 0; i < 15; ++i) scenes.tick(1 / 60.);
    EXPECT_NEAR(root.transform().localScale.x, 0.75f, 0.01f);
    // 45 frames in all are 0.75 s, past the end at 0.5 s. The scale must rest on its end value,
    // and onComplete must have come once and not again in the frames after it.
    for (int i = 0; i < 30; ++i) scenes.tick(1 / 60.);
    EXPECT_FLOAT_EQ(root.transform().localScale.x, 1.f);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(scaleIn.playing());

    // The node is active already when the tween is added, so restart is called once the settings
    // are in place.
    auto& fade = root.addChild("Shade")->addComponent<Tween>();
    fade.node().addComponent<CanvasGroup>();
    fade.property = Tween::Property::Alpha;
    fade.ease = Tween::Ease::Linear;
    fade.from = {0, 0};
    fade.to = {1, 1};
    fade.duration = 1;
    fade.loop = Tween::Loop::PingPong;
    fade.restart();
    for (int i = 0; i < 90; ++i) scenes.tick(1 / 60.);  // 1.5 s: on the way back
    // Up to 1 in the first second, then half of the way down in the next 0.5 s.
    EXPECT_NEAR(fade.node().getComponent<CanvasGroup>()->alpha, 0.5f, 0.02f);
    EXPECT_TRUE(fade.playing());
    // OutBack goes past 1 before the end and must still land on 1.
    EXPECT_GT(Tween::eased(Tween::Ease::OutBack, 0.7f), 1.f);  // overshoots, then settles
    EXPECT_FLOAT_EQ(Tween::eased(Tween::Ease::OutBack, 1.f), 1.f);
}

// A drifting backdrop shape moves a few times a second, and rests while nobody touches the screen.
TEST(SceneTween, AmbientMotionStepsAtItsRateAndRestsWhileThePlayerIsIdle) {
    SceneManager scenes;
    // Five steps a second, and a pause after 2 s without input.
    scenes.ambientRate = 5;
    scenes.ambientIdlePause = 2;
    Node& shape = scenes.createScene("Main").createRoot("Shape");
    auto& drift = shape.addComponent<Tween>();
    drift.property = Tween::Property::Position;
    drift.ease = Tween::Ease::Linear;
    drift.from = {0, 0};
    drift.to = {100, 0};
    // 100 units in 10 s are 10 a second, or 2 for one of the five steps.
    drift.duration = 10;
    drift.loop = Tween::Loop::PingPong;
    drift.ambient = true;
    drift.restart();
    int moves = 0;
    float last = 0;
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            scenes.tick(1 / 60.);
            const float x = shape.transform().anchoredPosition.x;
            // An exact comparison serves here: in a frame without a step, x is expected to stay
            // the very same value.
            if (x != last) ++moves;
            last = x;
        }
    };
    frames(60);  // one second: five steps, not sixty
    EXPECT_EQ(moves, 5);
    EXPECT_NEAR(last, 10.f, 0.01f);
    // Three seconds have passed after these frames, but the motion ended at 2 s, so x is 20 and
    // not 30.
    frames(120);  // past the idle pause: it stops where it was after 2 s
    EXPECT_TRUE(scenes.ambientPaused());
    EXPECT_NEAR(last, 20.f, 0.01f);
    const int movesWhileIdle = moves;
    frames(300);
    EXPECT_EQ(moves, movesWhileIdle);
    // A touch starts it again from there.
    scenes.pointerMove({5, 5});
    // Goes on from 20 and covers 10 in one second; the time spent resting is not made up.
    frames(60);
    EXPECT_FALSE(scenes.ambientPaused());
    EXPECT_NEAR(last, 30.f, 0.01f);
    // A plain tween is not held back.
    drift.ambient = false;
    // A single frame is enough to move it, by about 0.17, without waiting for a step of the
    // ambient rate.
    frames(1);
    EXPECT_GT(last, 30.f);
}

}  // namespace
}  // namespace zorvex::scene

namespace zorvex::scene {
namespace {

class Ticker : public Behaviour {
public:
    int* count = nullptr;
    // Runs in the first tick and not inside addComponent, so the test can still set count after
    // adding the component.
    void start() override { startRoutine(run(count)); }
    // Static with a pointer parameter, so the coroutine frame does not depend on the behaviour
    // object.
    static Routine run(int* n) {
        for (;;) {
            // Counts before it waits, so starting the routine adds 1 at once.
            ++*n;
            co_await nextFrame();
        }
    }
};

TEST(SceneBehaviourRoutines, StopWithTheirNodeAndDieWithIt) {
    SimClock clock;
    Engine engine(clock);
    SceneManager scenes;
    // Ties the scenes to the engine's frames, so runFor drives the behaviours as well as their
    // routines.
    scenes.attach(engine);
    Node& root = scenes.createScene("Main").createRoot("Root");
    int count = 0;
    root.addComponent<Ticker>().count = &count;
    engine.runFor(0.1);
    EXPECT_GE(count, 5);
    root.setActive(false);
    const int atStop = count;
    engine.runFor(0.1);
    EXPECT_EQ(count, atStop);  // deactivating stopped it; it is not resumed later
    // start does not run a second time for a behaviour, so activating the node again begins no new
    // routine and the count stays put.
    root.setActive(true);
    engine.runFor(0.1);
    EXPECT_EQ(count, atStop);
    EXPECT_EQ(engine.routineCount(), 0u);
    // A behaviour that was switched off and on again can still take a new routine; it runs to its
    // first wait inside this call.
    root.getComponent<Ticker>()->startRoutine(Ticker::run(&count));
    EXPECT_EQ(engine.routineCount(), 1u);
    // The node goes at the end of the next frame, which is why a tick is needed before the routine
    // count drops to 0.
    root.destroy();
    engine.tick(1 / 60.);
    EXPECT_EQ(engine.routineCount(), 0u);  // freed with the behaviour
}

}  // namespace
}  // namespace zorvex::scene
