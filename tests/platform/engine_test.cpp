/*
 * Drives the engine's frame loop by hand and checks the order of passes, what may change while a
 * phase runs, and how time advances. Many tests let passes append names to one shared list, tick
 * with a fixed step on a simulated clock, and compare the list. A pass stays registered while its
 * PassToken lives, so tests keep tokens in locals even where they never read them. The tests of
 * run() replace both the time source and the idle wait, so they need no real time.
 */
#include "platform/engine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/routine.h"

namespace zorvex {
namespace {

constexpr double kStep = 1.0 / 60.0;

class EngineTest : public ::testing::Test {
protected:
    // The clock comes before the engine because the engine is built on a reference to it; members
    // are destroyed in reverse, so the clock also outlives the engine.
    SimClock clock;
    Engine engine{clock};
    std::vector<std::string> calls;
    auto record(std::string name) {
        return [this, name](double) { calls.push_back(name); };
    }
};

// Lower order numbers run first and equal ones keep their order of registration: early (-5), then
// b and c, then late (10). The -100 on render and 100 on input show that the number counts within
// one phase and cannot move a pass across phases.
TEST_F(EngineTest, PassesRunByOrderThenRegistration) {
    PassToken late = engine.addPass(Phase::Update, record("late"), 10);
    PassToken b = engine.addPass(Phase::Update, record("b"));
    PassToken early = engine.addPass(Phase::Update, record("early"), -5);
    PassToken c = engine.addPass(Phase::Update, record("c"));
    PassToken render = engine.addPass(Phase::Render, record("render"), -100);
    PassToken input = engine.addPass(Phase::Input, record("input"), 100);
    engine.tick(kStep);
    EXPECT_EQ(calls, (std::vector<std::string>{"input", "early", "b", "c", "late", "render"}));
}

TEST_F(EngineTest, ChangesDuringAPhaseApplyBetweenPhases) {
    std::optional<PassToken> added, addedLate, victim, self;
    PassToken first = engine.addPass(Phase::Update, [&](double) {
        calls.push_back("first");
        // frame() already reads 1 while the first tick runs its passes, so these changes are made
        // once and the second tick shows their lasting effect.
        if (engine.frame() == 1) {
            added = engine.addPass(Phase::Update, record("added"));          // next frame
            addedLate = engine.addPass(Phase::LateUpdate, record("added late"));  // this frame
            victim.reset();  // later in this very phase: must not run
        }
    });
    victim = engine.addPass(Phase::Update, record("victim"));
    self = engine.addPass(Phase::Update, [&](double) {
        calls.push_back("self");
        self.reset();  // a pass removing itself while it runs
    });
    engine.tick(kStep);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "self", "added late"}));
    calls.clear();
    engine.tick(kStep);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added", "added late"}));
    EXPECT_FALSE(self->active());
    EXPECT_TRUE(added->active());
}

// Actions queued in a phase run after its last pass and before the next phase begins. One queued
// by another deferred action joins the same round, so it still comes ahead of "late".
TEST_F(EngineTest, DeferredActionsRunWhenThePhaseEnds) {
    PassToken a = engine.addPass(Phase::Update, [&](double) {
        calls.push_back("a");
        engine.defer([&] {
            calls.push_back("deferred");
            engine.defer([&] { calls.push_back("deferred from deferred"); });
        });
    });
    PassToken b = engine.addPass(Phase::Update, record("b"));
    PassToken late = engine.addPass(Phase::LateUpdate, record("late"));
    engine.tick(kStep);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "deferred", "deferred from deferred", "late"}));
    calls.clear();
    // With no frame running there is no phase end to wait for, so the action has run by the time
    // defer() returns.
    engine.defer([&] { calls.push_back("outside a frame"); });
    EXPECT_EQ(calls, std::vector<std::string>{"outside a frame"});
}

TEST_F(EngineTest, ThrowingPassIsLoggedAndTheFrameGoesOn) {
    LogCapture capture;
    PassToken bad = engine.addPass(Phase::Update, [](double) { throw std::runtime_error("boom"); });
    // An int has no what() text, so the engine must also cope with exceptions not derived from
    // std::exception; the pass after it still has to run.
    PassToken odd = engine.addPass(Phase::Update, [](double) { throw 42; });
    PassToken good = engine.addPass(Phase::Update, record("good"));
    engine.tick(kStep);
    EXPECT_EQ(calls, std::vector<std::string>{"good"});
    EXPECT_TRUE(capture.contains(LogLevel::Error, "A frame pass threw: boom"));
    EXPECT_TRUE(capture.contains(LogLevel::Error, "A frame pass threw"));
    EXPECT_FALSE(engine.inFrame());
    engine.tick(kStep);  // the engine is not left stuck inside the frame
    EXPECT_EQ(engine.frame(), 2u);
}

TEST_F(EngineTest, TokensOutlivingTheEngineAreHarmless) {
    PassToken token;
    {
        SimClock localClock;
        Engine local(localClock);
        // The token is moved out to the outer scope, so the engine dies first. From then on
        // active() is false and reset() has nothing left to remove.
        token = local.addPass(Phase::Update, [](double) {});
        EXPECT_TRUE(token.active());
    }
    EXPECT_FALSE(token.active());
    token.reset();
}

TEST_F(EngineTest, RunForAndRunUntilTickWholeFrames) {
    // Half a second in steps of 1/60 makes 30 whole frames.
    engine.runFor(0.5, kStep);
    EXPECT_EQ(engine.frame(), 30u);
    EXPECT_NEAR(clock.time(), 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(clock.deltaTime(), kStep);

    int frames = 0;
    PassToken count = engine.addPass(Phase::Update, [&](double) { ++frames; });
    // The condition is checked between frames, so the loop stops right after the third one, well
    // within the limit of one second.
    EXPECT_TRUE(engine.runUntil([&] { return frames == 3; }, 1.0));
    EXPECT_EQ(frames, 3);
    EXPECT_TRUE(engine.runUntil([] { return true; }, 0.0));  // already true: no frame
    EXPECT_EQ(frames, 3);
    // A condition that never holds uses up the limit: 0.25 s in steps of 0.05 s is 5 frames, and 3
    // + 5 gives the 8 below.
    EXPECT_FALSE(engine.runUntil([] { return false; }, 0.25, 0.05));
    EXPECT_EQ(frames, 8);
}

// Negative, NaN and infinite steps still count as frames but move the clock by nothing. A single
// NaN added to the time would otherwise stay in every later sum.
TEST_F(EngineTest, BadStepsDoNotCorruptTime) {
    engine.tick(-1.0);
    engine.tick(std::numeric_limits<double>::quiet_NaN());
    engine.tick(std::numeric_limits<double>::infinity());
    EXPECT_EQ(engine.frame(), 3u);
    EXPECT_EQ(clock.time(), 0.0);
    EXPECT_EQ(clock.utcNow(), SimClock::defaultStart());
}

TEST_F(EngineTest, TickInsideAFrameIsRefused) {
    LogCapture capture;
    // If the inner tick were carried out it would run this same pass again, and so on without end.
    // The refusal leaves the frame count at 1 and logs an error.
    PassToken nested = engine.addPass(Phase::Update, [&](double) { engine.tick(kStep); });
    engine.tick(kStep);
    EXPECT_EQ(engine.frame(), 1u);
    EXPECT_TRUE(capture.containsText("from inside a frame"));
}

// At 50 frames per second a frame lasts 0.02 s; 0.002 s of work leaves 0.018 s to wait. The first
// step is 0 because no frame came before it to measure from.
TEST_F(EngineTest, RunSleepsOutTheRestOfEachFrameAndStopsOnQuit) {
    // A fake monotonic clock: the frame itself costs 2 ms, the wait moves time as told.
    double now = 100.0;
    std::vector<double> waits, steps;
    engine.setTimeSource([&] { return now; });
    engine.setIdleWait([&](double s) {
        waits.push_back(s);
        now += s;
    });
    engine.setTargetFrameRate(50.0);
    PassToken work = engine.addPass(Phase::Update, [&](double dt) {
        steps.push_back(dt);
        now += 0.002;
        if (steps.size() == 4) engine.quit();
    });
    engine.run();
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_DOUBLE_EQ(steps[0], 0.0);
    for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_NEAR(steps[i], 0.02, 1e-9);
    ASSERT_EQ(waits.size(), 3u);  // no sleep after the frame that quit
    for (double w : waits) EXPECT_NEAR(w, 0.018, 1e-9);
}

TEST_F(EngineTest, RunClampsLongStallsAndSpinsWhenUncapped) {
    double now = 0.0;
    std::vector<double> steps;
    int waits = 0;
    engine.setTimeSource([&] { return now; });
    engine.setIdleWait([&](double) { ++waits; });
    // A target rate of 0 means no cap, so the idle wait is never called. Each frame after the
    // first measures 5 s, which setMaxDeltaTime cuts to 0.1.
    engine.setTargetFrameRate(0.0);
    engine.setMaxDeltaTime(0.1);
    PassToken work = engine.addPass(Phase::Update, [&](double dt) {
        steps.push_back(dt);
        now += 5.0;  // every frame stalls for seconds
        if (steps.size() == 3) engine.quit();
    });
    engine.run();
    EXPECT_EQ(steps, (std::vector<double>{0.0, 0.1, 0.1}));
    EXPECT_EQ(waits, 0);
}

TEST(EngineCurrent, MostRecentLiveEngineIsCurrent) {
    Engine& before = Engine::current();
    SimClock clockA, clockB;
    {
        Engine a(clockA);
        EXPECT_EQ(&Engine::current(), &a);
        {
            Engine b(clockB);
            EXPECT_EQ(&Engine::current(), &b);
            // makeCurrent() puts the older engine back in front, so the later end of b leaves a
            // current; when a ends too, the one from before the test returns.
            a.makeCurrent();
            EXPECT_EQ(&Engine::current(), &a);
            RoutineOwner owner;  // attaches to the current engine
            // The lambda captures nothing, so the routine does not depend on the closure, which is
            // gone after this statement. It waits in nextFrame(), which keeps it in the count of
            // a.
            owner.start([]() -> Routine { co_await nextFrame(); }());
            EXPECT_EQ(a.routineCount(), 1u);
            EXPECT_EQ(b.routineCount(), 0u);
        }
        EXPECT_EQ(&Engine::current(), &a);
    }
    EXPECT_EQ(&Engine::current(), &before);
}

}  // namespace
}  // namespace zorvex
