/*
 * Checks coroutine routines by driving an engine frame by frame on a simulated clock, so that a
 * wait can be pinned to an exact frame number. Starting a routine through an owner runs it at once
 * to its first wait; after that, engine ticks resume it. Results leave the coroutine through
 * references or pointers to locals of the test, which must still exist whenever the routine runs.
 * Later tests bring in a producer that holds the completer of a wait, and follow answers,
 * cancellation, abandonment and time limits between the two sides.
 */
#include "platform/routine.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace zorvex {
namespace {

// One frame at 60 Hz. Spans such as 10 * kStep ask runFor for that many frames, and the expected
// frame numbers rest on this step: 0.5 s is 30 frames.
constexpr double kStep = 1.0 / 60.0;

// Counts how many of its instances were destroyed: a local in a routine frame shows whether
// the frame was freed.
struct Tracked {
    // Points into the test and not into the frame, since the count is read after the frame is
    // gone.
    int* destroyed;
    explicit Tracked(int* counter) : destroyed(counter) {}
    // A copy would add a destructor run of its own, and a count of 2 could no longer be read as
    // two frames.
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    ~Tracked() { ++*destroyed; }
};

// Members are destroyed in reverse order: the owner frees its routines while the engine still
// exists, and the engine goes before the clock it was built on. Locals of a test body are gone
// earlier still, so a routine left waiting at the end must not touch them while it is destroyed.
class RoutineTest : public ::testing::Test {
protected:
    SimClock clock;
    Engine engine{clock};
    RoutineOwner owner{engine};
};

struct TimedCase {
    const char* name;
    double wait;
    std::uint64_t frame;  // frame in which the routine goes on
};

TEST_F(RoutineTest, SecondsResumeInTheFirstFrameAtOrPastTheirTime) {
    // The expected frame is the wait divided by the step, rounded up, and at least 1. At frame 1
    // the time is 1/60, still short of 1.01/60, so that wait ends in frame 2. Waits of 0 and -3
    // are due at once and still give up one frame.
    const TimedCase cases[] = {
        {"half a second", 0.5, 30},
        {"one frame", kStep, 1},
        {"just over one frame", kStep * 1.01, 2},
        {"zero still waits a frame", 0.0, 1},
        {"negative still waits a frame", -3.0, 1},
        {"two seconds", 2.0, 120},
    };
    for (const TimedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new clock and engine for each case put the count back to frame 0, so the wait begins
        // at time 0.
        SimClock localClock;
        Engine local(localClock);
        RoutineOwner routines(local);
        std::optional<std::uint64_t> resumedAt;
        double resumedTime = -1;
        // What the coroutine needs comes in as parameters and not as captures. Parameters are kept
        // in the coroutine frame, while captures stay in the closure, a temporary that dies at the
        // end of this statement, before the routine is resumed.
        routines.start([](Engine& e, double wait, std::optional<std::uint64_t>& at, double& time) -> Routine {
            co_await seconds(wait);
            at = e.frame();
            time = e.clock().time();
        }(local, c.wait, resumedAt, resumedTime));
        // Three seconds are 180 frames, enough for the longest wait of 120.
        local.runFor(3.0, kStep);
        // Ends the test if the routine has not come back, because the next check reads the
        // optional's value.
        ASSERT_TRUE(resumedAt.has_value());
        EXPECT_EQ(*resumedAt, c.frame);
        // Compared with a tolerance, since 1/60 has no exact binary form; frame 30 should read 0.5
        // s.
        EXPECT_NEAR(resumedTime, static_cast<double>(c.frame) * kStep, 1e-9);
    }
}

TEST_F(RoutineTest, WaitsTimedFromTheFrameThatBeganThem) {
    // A wait begun in frame 10 (time 10/60) for 0.5 s ends in frame 40.
    std::vector<std::uint64_t> frames;
    engine.runFor(10 * kStep, kStep);
    owner.start([](Engine& e, std::vector<std::uint64_t>& out) -> Routine {
        co_await seconds(0.5);
        out.push_back(e.frame());
        // Counts from frame 40, where the first wait ended, so 15 more frames give 55. Timed from
        // the start of the routine it would be over already.
        co_await seconds(0.25);
        out.push_back(e.frame());
    }(engine, frames));
    engine.runFor(2.0, kStep);
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{40, 55}));
}

// Expected order within a frame: Input, Update, routines waiting for the next frame, LateUpdate,
// end-of-frame waits, Render. In frame 2 the older routine has been waiting since the end of frame
// 1, so "eof again" comes before "eof from update", whose wait began during that frame.
TEST_F(RoutineTest, PhasesRunInFrameOrder) {
    std::vector<std::string> log;
    // The frame number is read when the mark is made, so an entry tells both the frame and the
    // place within it.
    auto mark = [&](std::string what) { log.push_back(std::to_string(engine.frame()) + " " + what); };
    // The tokens are kept in locals for the whole test, because a pass is removed when its token
    // is destroyed.
    PassToken input = engine.addPass(Phase::Input, [&](double) { mark("input"); });
    PassToken update = engine.addPass(Phase::Update, [&](double) {
        mark("update");
        // The start happens inside an Update pass and runs to its first wait there, so the end of
        // this same frame can still pick it up.
        if (engine.frame() == 2)
            owner.start([](std::function<void(std::string)> m) -> Routine {
                co_await endOfFrame();  // begun during update: ends with this frame
                m("eof from update");
            }(mark));
    });
    PassToken late = engine.addPass(Phase::LateUpdate, [&](double) { mark("late"); });
    PassToken render = engine.addPass(Phase::Render, [&](double) { mark("render"); });
    owner.start([](std::function<void(std::string)> m) -> Routine {
        co_await nextFrame();
        m("routine");
        // Begun after Update of frame 1 but before the end of that frame, so it finishes in frame
        // 1.
        co_await endOfFrame();
        m("eof");
        co_await endOfFrame();  // begun at end of frame 1: ends with frame 2
        m("eof again");
        // Begun at the end of frame 2, so it comes back after the Update pass of frame 3.
        co_await nextFrame();
        m("routine again");
    }(mark));
    engine.runFor(3 * kStep, kStep);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "1 input", "1 update", "1 routine", "1 late", "1 eof", "1 render",
                       "2 input", "2 update", "2 late", "2 eof again", "2 eof from update", "2 render",
                       "3 input", "3 update", "3 routine again", "3 late", "3 render"}));
}

// The check count follows the wait: one when it begins, five in frames 1 to 5 while the flag is
// false, one in frame 6 that lets it pass, and none in the frames after that.
TEST_F(RoutineTest, UntilGoesOnAtOnceWhenTrueElseChecksOncePerFrame) {
    int checks = 0;
    bool open = false;
    std::vector<std::uint64_t> passed;
    owner.start([](Engine& e, int& n, bool& flag, std::vector<std::uint64_t>& out) -> Routine {
        co_await until([] { return true; });
        out.push_back(e.frame());  // frame 0: no suspension at all
        // Counter and flag are captured by reference and belong to the test, so a change made
        // between frames is seen at the next check.
        co_await until([&n, &flag] {
            ++n;
            return flag;
        });
        out.push_back(e.frame());
    }(engine, checks, open, passed));
    EXPECT_EQ(passed, std::vector<std::uint64_t>{0});
    EXPECT_EQ(checks, 1);  // the first check, when the wait began
    engine.runFor(5 * kStep, kStep);
    EXPECT_EQ(checks, 6);
    // Setting the flag wakes nothing by itself; the routine moves on when the next tick asks the
    // predicate again.
    open = true;
    engine.tick(kStep);
    EXPECT_EQ(passed, (std::vector<std::uint64_t>{0, 6}));
    engine.runFor(5 * kStep, kStep);
    EXPECT_EQ(checks, 7);
}

// A wait made by a helper function, holding a predicate too big for std::function's inline
// buffer, awaited straight away: the awaiter is a temporary of the co_await expression.
UntilWait waitForFlag(const bool& flag, int& checks, std::string label) {
    // The label is moved into the predicate, so it has to live as long as the wait and not just as
    // long as this call. The flag and the counter stay references and must outlive the wait.
    return untilOwning([&flag, &checks, label = std::move(label)] {
        ++checks;
        // Once the flag is set the label is read too, which ties the result to the predicate's own
        // storage: had it been lost with the helper's locals, the length of 64 could not be relied
        // on.
        return flag && label.size() == 64;
    });
}

TEST_F(RoutineTest, UntilMadeByAHelperOwnsItsPredicateForTheWholeWait) {
    bool open = false, done = false, instant = false;
    int checks = 0, instantChecks = 0;
    owner.start([](bool& flag, int& n, bool& finished) -> Routine {
        co_await waitForFlag(flag, n, std::string(64, 'x'));
        finished = true;
    }(open, checks, done));
    const bool alwaysOpen = true;
    owner.start([](const bool& flag, int& n, bool& finished) -> Routine {
        co_await waitForFlag(flag, n, std::string(64, 'y'));  // true at once: no suspension
        finished = true;
    }(alwaysOpen, instantChecks, instant));
    // No tick has run yet, so the true predicate must have let the routine finish inside start.
    EXPECT_TRUE(instant);
    EXPECT_EQ(instantChecks, 1);
    engine.runFor(3 * kStep, kStep);
    EXPECT_FALSE(done);
    open = true;
    engine.tick(kStep);
    EXPECT_TRUE(done);
    // One check when the wait began, three in ticks with the flag down and one in the tick that
    // found it up.
    EXPECT_EQ(checks, 5);
}

// Covers both places where a predicate is called: the check that begins the wait, run inside
// start, and the later checks made by a tick. In both, the exception comes out of the co_await, so
// the routine's own catch block sees it.
TEST_F(RoutineTest, UntilPredicateThatThrowsRaisesInTheRoutine) {
    std::string caught;
    owner.start([](std::string& out) -> Routine {
        try {
            co_await until([]() -> bool { throw std::runtime_error("sensor broke"); });
        } catch (const std::exception& e) {
            out = e.what();
        }
    }(caught));
    EXPECT_EQ(caught, "sensor broke");  // thrown by the first check, inside the routine
    bool armed = false;
    owner.start([](bool& flag, std::string& out) -> Routine {
        try {
            co_await until([&flag]() -> bool {
                if (flag) throw std::runtime_error("later");
                return false;
            });
        } catch (const std::exception& e) {
            out = e.what();
        }
    }(armed, caught));
    // The flag is still down in this tick, so the wait survives it and the throw comes from a
    // later check.
    engine.tick(kStep);
    armed = true;
    engine.tick(kStep);
    EXPECT_EQ(caught, "later");
    // Having caught their exceptions, both routines ran to their end and left the engine.
    EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(RoutineTest, ResumedInStartOrderAndAllSeeTheFrameTime) {
    std::vector<std::pair<char, double>> seen;
    auto worker = [](Engine& e, char name, std::vector<std::pair<char, double>>& out) -> Routine {
        for (int i = 0; i < 3; ++i) {
            co_await nextFrame();
            out.emplace_back(name, e.clock().time());
        }
    };
    owner.start(worker(engine, 'a', seen));
    // A second owner is used between two starts of the first: the order has to follow the starts,
    // a, b, c, and not go owner by owner.
    RoutineOwner other(engine);
    other.start(worker(engine, 'b', seen));
    owner.start(worker(engine, 'c', seen));
    engine.runFor(3 * kStep, kStep);
    ASSERT_EQ(seen.size(), 9u);
    // Entries come in groups of three, one group a frame. For i = 5, i % 3 is 2, so the name must
    // be 'c', and i - i % 3 is 3, the first entry of that frame, whose time must be the same.
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, "abc"[i % 3]);
        EXPECT_DOUBLE_EQ(seen[i].second, seen[i - i % 3].second);
    }
}

// A routine nested two deep, both frames holding a tracked local, waiting a long time.
Routine innerWait(int* destroyed, bool* pastWait) {
    // Counted separately from the local in the outer frame, so freeing both frames adds 2.
    Tracked local(destroyed);
    co_await seconds(100);
    *pastWait = true;
}

Routine outerWait(int* destroyed, bool* pastWait) {
    Tracked local(destroyed);
    // The inner routine is a temporary of this co_await and is held by the outer frame, so
    // destroying the outer frame has to take the inner one with it.
    co_await innerWait(destroyed, pastWait);
    *pastWait = true;
}

TEST_F(RoutineTest, StoppingDestroysEveryFrameWithoutResuming) {
    struct StopCase {
        const char* name;
        std::function<void(Engine&, std::unique_ptr<RoutineOwner>&, RoutineId)> stop;
    };
    // Four ways to end a waiting routine that must look alike from outside: the frames are freed
    // inside the call, and the code after the wait does not run.
    const StopCase cases[] = {
        {"stop one", [](Engine&, std::unique_ptr<RoutineOwner>& o, RoutineId id) { o->stop(id); }},
        {"owner stopAll", [](Engine&, std::unique_ptr<RoutineOwner>& o, RoutineId) { o->stopAll(); }},
        {"owner destroyed", [](Engine&, std::unique_ptr<RoutineOwner>& o, RoutineId) { o.reset(); }},
        {"engine stopAll", [](Engine& e, std::unique_ptr<RoutineOwner>&, RoutineId) { e.stopAll(); }},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Held by pointer so that one case can destroy the owner in the middle of the test.
        auto routines = std::make_unique<RoutineOwner>(engine);
        int destroyed = 0;
        bool pastWait = false;
        const RoutineId id = routines->start(outerWait(&destroyed, &pastWait));
        // One second into a wait of 100, so both frames are alive and suspended when the stop
        // comes.
        engine.runFor(1.0, kStep);
        EXPECT_EQ(destroyed, 0);
        ASSERT_TRUE(!routines || routines->isRunning(id));
        c.stop(engine, routines, id);
        EXPECT_EQ(destroyed, 2);  // both frames, at once
        // Null in the case that destroyed the owner; in the other three the owner can still be
        // asked.
        if (routines) {
            EXPECT_FALSE(routines->isRunning(id));
            EXPECT_EQ(routines->count(), 0u);
        }
        // Steps of a whole second take the clock past the 100 s at which the wait would have
        // ended, to show that nothing resumes the freed frames or destroys them a second time.
        engine.runFor(200.0, 1.0);
        EXPECT_FALSE(pastWait);
        EXPECT_EQ(destroyed, 2);
    }
}

TEST_F(RoutineTest, StoppingOneOwnerLeavesOthersAlone) {
    RoutineOwner other(engine);
    int ticks = 0;
    auto counter = [](int& n) -> Routine {
        for (;;) {
            co_await nextFrame();
            ++n;
        }
    };
    // Both counters are started, then other's is stopped: the 3 after three frames comes from this
    // one alone, where two running counters would give 6.
    const RoutineId mine = owner.start(counter(ticks));
    other.start(counter(ticks));
    other.stop(mine);  // not other's routine: no effect
    EXPECT_TRUE(owner.isRunning(mine));
    // other has a routine of its own running at this point, so ids handed out by two owners must
    // not coincide.
    EXPECT_FALSE(other.isRunning(mine));
    other.stopAll();
    engine.runFor(3 * kStep, kStep);
    EXPECT_EQ(ticks, 3);
}

// A frame that holds a pass removes it as it goes; between frames that applies the engine's
// pending changes at once, which must not free the record of the routine being stopped.
TEST_F(RoutineTest, StoppingBetweenFramesAFrameThatRemovesAPass) {
    int calls = 0;
    auto holder = [](Engine& e, int* n) -> Routine {
        // The token lives in the coroutine frame, so the pass stays as long as the routine does
        // and is removed while the frame is being destroyed.
        PassToken pass = e.addPass(Phase::Update, [n](double) { ++*n; });
        for (;;) co_await nextFrame();
    };
    const RoutineId id = owner.start(holder(engine, &calls));
    engine.tick(kStep);
    ASSERT_EQ(calls, 1);
    // No tick is under way here. Destroying the frame calls back into the engine to remove the
    // pass, while the stop that caused it is still in progress.
    owner.stop(id);
    EXPECT_FALSE(owner.isRunning(id));
    EXPECT_EQ(engine.routineCount(), 0u);
    engine.tick(kStep);
    // The pass ran in frame 1 and must not run in frame 2.
    EXPECT_EQ(calls, 1);
}

TEST_F(RoutineTest, RoutineThatStopsItselfRunsToItsNextWaitOnly) {
    int destroyed = 0;
    std::vector<std::string> steps;
    auto routines = std::make_unique<RoutineOwner>(engine);
    // The owner pointer is taken by reference, so the routine can reset the very variable the test
    // holds.
    routines->start([](std::unique_ptr<RoutineOwner>& self, int* d, std::vector<std::string>& out) -> Routine {
        Tracked local(d);
        co_await nextFrame();
        out.push_back("before");
        // The frame cannot be freed at this point, as its code is still running and uses its
        // parameters afterwards. The stop takes effect at the next co_await, from which the
        // routine does not return.
        self.reset();  // destroys the owner of this very routine
        out.push_back("after");
        co_await nextFrame();
        out.push_back("never");
    }(routines, &destroyed, steps));
    engine.runFor(3 * kStep, kStep);
    EXPECT_EQ(steps, (std::vector<std::string>{"before", "after"}));
    // Exactly once: the stop from inside and the end of the routine must not both free the frame.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(engine.routineCount(), 0u);
}

// Lets a frame pass before it answers, so the awaiting routine has to be suspended and handed the
// value later.
RoutineOf<int> answerLater(int value) {
    co_await nextFrame();
    co_return value;
}

RoutineOf<int> failLater() {
    co_await nextFrame();
    throw std::runtime_error("no answer");
}

TEST_F(RoutineTest, NestedRoutinesPassResultsAndExceptionsUp) {
    std::vector<std::string> got;
    owner.start([](std::vector<std::string>& out) -> Routine {
        const int a = co_await answerLater(20);
        // Awaits a named routine as well as the temporary above; 20 + 22 gives the "42" expected
        // below.
        RoutineOf<int> named = answerLater(22);
        const int b = co_await named;
        out.push_back(std::to_string(a + b));
        try {
            // The exception is thrown a frame after the call and raised here, so the next
            // statement is skipped and the catch block runs.
            co_await failLater();
            out.push_back("not reached");
        } catch (const std::runtime_error& e) {
            out.push_back(e.what());
        }
        // Finishes without waiting, so its result is there as soon as it has been run.
        co_await RoutineOf<std::string>([]() -> RoutineOf<std::string> { co_return "at once"; }());
        out.push_back("done");
    }(got));
    // The three nested waits take one frame each, so five frames are enough.
    engine.runFor(5 * kStep, kStep);
    EXPECT_EQ(got, (std::vector<std::string>{"42", "no answer", "done"}));
}

TEST_F(RoutineTest, ExceptionEscapingARoutineIsLoggedAndEndsIt) {
    LogCapture capture;
    int destroyed = 0;
    // The exception starts in the nested routine, passes through this one and leaves it uncaught;
    // the tracked local shows that the frame is freed all the same.
    owner.start([](int* d) -> Routine {
        Tracked local(d);
        co_await failLater();
    }(&destroyed));
    // The co_return is not reached but makes the lambda a coroutine. Without it the call itself
    // would throw, before start had a routine to run.
    owner.start([]() -> Routine { throw std::runtime_error("at start"); co_return; }());
    // Checked before the first tick, because the body runs inside start.
    EXPECT_TRUE(capture.contains(LogLevel::Error, "A routine ended with an exception: at start"));
    engine.runFor(2 * kStep, kStep);
    EXPECT_TRUE(capture.contains(LogLevel::Error, "A routine ended with an exception: no answer"));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(owner.count(), 0u);
}

TEST_F(RoutineTest, StartRunsSynchronouslyToTheFirstWait) {
    std::vector<int> steps;
    // Reaches its end inside start, so the id that comes back names a routine that has already
    // finished.
    const RoutineId done = owner.start([](std::vector<int>& out) -> Routine {
        out.push_back(1);
        co_return;
    }(steps));
    EXPECT_EQ(steps, std::vector<int>{1});
    EXPECT_FALSE(owner.isRunning(done));
    owner.start([](std::vector<int>& out) -> Routine {
        out.push_back(2);
        co_await nextFrame();
        out.push_back(3);
    }(steps));
    EXPECT_EQ(steps, (std::vector<int>{1, 2}));
    engine.tick(kStep);
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3}));
}

TEST_F(RoutineTest, DestroyingTheEngineFreesWaitingFrames) {
    int destroyed = 0;
    bool pastWait = false;
    {
        // Declared in this order so that the owner is destroyed before the engine, and the engine
        // before its clock.
        SimClock localClock;
        Engine local(localClock);
        RoutineOwner routines(local);
        routines.start(outerWait(&destroyed, &pastWait));
        local.tick(kStep);
    }  // the owner goes first here; now the other way round
    EXPECT_EQ(destroyed, 2);
    auto routines = std::make_unique<RoutineOwner>(engine);
    {
        SimClock localClock;
        auto local = std::make_unique<Engine>(localClock);
        // Here the owner outlives its engine. The engine has to free the waiting frames, and the
        // owner must know about it, so that its count is 0 and a later start does not reach a
        // destroyed engine.
        RoutineOwner late(*local);
        late.start(outerWait(&destroyed, &pastWait));
        local.reset();
        EXPECT_EQ(destroyed, 4);
        EXPECT_EQ(late.count(), 0u);
        LogCapture capture;
        // Refused; the frame is freed before its body ever ran (the leak checker sees it).
        EXPECT_EQ(late.start(outerWait(&destroyed, &pastWait)), 0u);
        EXPECT_TRUE(capture.contains(LogLevel::Warning, "Started a routine after its engine was gone"));
        // Still 4: a body does not begin before start accepts the routine, so the refused one had
        // made no tracked local.
        EXPECT_EQ(destroyed, 4);
    }
    EXPECT_FALSE(pastWait);
}

// --- Outside waits -------------------------------------------------------------------------

// What a producer such as the HTTP layer looks like: it keeps the completers of its pending
// jobs, answers them while the engine ticks, and drops a job whose routine went away.
struct FakeProducer {
    struct Job {
        int request;
        Completer<std::string> completer;
    };
    std::vector<Job> jobs;
    std::vector<int> cancelled;

    // Splits a wait into its two ends: the routine gets the part to co_await, the producer keeps
    // the completer to answer it.
    OutsideWait<std::string> fetch(int request) {
        auto [wait, completer] = makeOutsideWait<std::string>();
        // Captures this, so the producer must stay where it is and outlive the waits it hands out.
        completer.onCancel([this, request] { cancelled.push_back(request); });
        jobs.push_back({request, std::move(completer)});
        // A structured binding is not moved implicitly on return, so the move has to be written
        // out.
        return std::move(wait);
    }
    void answerAll() {
        // Completing does not resume the routine on the spot, so no routine can call fetch and
        // grow the vector during this loop. The result is ignored; for a cancelled wait it is
        // false.
        for (Job& job : jobs) job.completer.complete("answer " + std::to_string(job.request));
        jobs.clear();
    }
};

TEST_F(RoutineTest, OutsideWaitResumesInTheRoutinesPhaseAfterCompletion) {
    FakeProducer producer;
    std::vector<std::string> got;
    PassToken drain = engine.addPass(Phase::Input, [&](double) {
        // The answer comes in the Input phase of frame 3, yet "update 3" stands before it in the
        // expected list: the routine goes on in its own place after Update, still in the same
        // frame.
        if (engine.frame() == 3) producer.answerAll();
    });
    PassToken update = engine.addPass(Phase::Update, [&](double) { got.push_back("update " + std::to_string(engine.frame())); });
    owner.start([](FakeProducer& p, Engine& e, std::vector<std::string>& out) -> Routine {
        std::string answer = co_await p.fetch(7);
        out.push_back(answer + " in frame " + std::to_string(e.frame()));
    }(producer, engine, got));
    engine.runFor(4 * kStep, kStep);
    EXPECT_EQ(got, (std::vector<std::string>{"update 1", "update 2", "update 3", "answer 7 in frame 3", "update 4"}));
    // A wait that was answered must not report a cancel as well when it is destroyed.
    EXPECT_TRUE(producer.cancelled.empty());
}

TEST_F(RoutineTest, OutsideWaitCompletedBeforeAwaitGoesOnAtOnce) {
    auto [wait, completer] = makeOutsideWait<int>();
    EXPECT_TRUE(completer.complete(5));
    EXPECT_FALSE(completer.complete(6));  // answered once only
    int got = 0;
    // The wait is moved into the coroutine frame as a parameter. As the value is already there,
    // the routine ends inside start and no tick is needed.
    owner.start([](OutsideWait<int> w, int& out) -> Routine { out = co_await w; }(std::move(wait), got));
    EXPECT_EQ(got, 5);
}

TEST_F(RoutineTest, StoppedOutsideWaitTellsTheProducerAndNeverCallsBack) {
    struct CancelCase {
        const char* name;
        std::function<void(Engine&, std::unique_ptr<RoutineOwner>&)> stop;
    };
    const CancelCase cases[] = {
        {"owner stopAll", [](Engine&, std::unique_ptr<RoutineOwner>& o) { o->stopAll(); }},
        {"owner destroyed", [](Engine&, std::unique_ptr<RoutineOwner>& o) { o.reset(); }},
        {"engine stopAll", [](Engine& e, std::unique_ptr<RoutineOwner>&) { e.stopAll(); }},
    };
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the owner and so destroyed after it, since the cancel handlers write
        // into the producer.
        FakeProducer producer;
        bool calledBack = false;
        auto routines = std::make_unique<RoutineOwner>(engine);
        // The wait sits in a nested routine, as a request inside a screen's routine would.
        routines->start([](FakeProducer& p, bool& called) -> Routine {
            // The stop hits the outer routine while the wait belongs to the inner one, so it has
            // to carry through both frames before the producer hears of it.
            co_await [](FakeProducer& p2, bool& called2) -> Routine {
                std::string answer = co_await p2.fetch(1);
                called2 = true;
            }(p, called);
            called = true;
        }(producer, calledBack));
        engine.tick(kStep);
        ASSERT_EQ(producer.jobs.size(), 1u);
        c.stop(engine, routines);
        EXPECT_EQ(producer.cancelled, std::vector<int>{1});
        // The producer may hold its completer beyond the cancel: it can ask whether the wait is
        // gone, and a late answer is refused instead of reaching a freed frame.
        EXPECT_TRUE(producer.jobs[0].completer.cancelled());
        EXPECT_FALSE(producer.jobs[0].completer.complete("late answer"));
        producer.answerAll();
        engine.runFor(3 * kStep, kStep);
        EXPECT_FALSE(calledBack);
    }
}

TEST_F(RoutineTest, DroppedOutsideWaitsCancelAndDroppedProducersAbandon) {
    FakeProducer producer;
    { auto unused = producer.fetch(3); }  // never awaited
    // Destroying a wait that was not awaited counts as a cancel too.
    EXPECT_EQ(producer.cancelled, std::vector<int>{3});

    std::string outcome;
    Completer<void> keep;
    owner.start([](Completer<void>& slot, std::string& out) -> Routine {
        auto [wait, completer] = makeOutsideWait<void>();
        // Moves the completer out of the frame, so the test decides when the producer's end goes
        // away.
        slot = std::move(completer);
        try {
            // When the completer is destroyed unanswered, WaitAbandoned is raised here, so the
            // routine is not left suspended for good.
            co_await std::move(wait);
            out = "answered";
        } catch (const WaitAbandoned&) {
            out = "abandoned";
        }
    }(keep, outcome));
    engine.tick(kStep);
    EXPECT_EQ(outcome, "");
    keep = Completer<void>();  // the producer shuts down without answering
    engine.tick(kStep);
    EXPECT_EQ(outcome, "abandoned");
}

}  // namespace
}  // namespace zorvex

namespace zorvex {
namespace {

TEST(RoutineEngineGone, CancelHandlersRunningAsTheEngineDiesCannotStartRoutines) {
    LogCapture capture;
    SimClock clock;
    // Held by pointer so that the engine can be destroyed while owner and producer live on.
    auto engine = std::make_unique<Engine>(clock);
    RoutineOwner owner(*engine);
    FakeProducer producer;
    bool restarted = false;
    owner.start([](FakeProducer& p) -> Routine { co_await p.fetch(9); }(producer));
    producer.jobs[0].completer.onCancel([&] {
        // A producer that retries from its cancel handler must not reach a dying engine.
        restarted = owner.start([]() -> Routine { co_await nextFrame(); }()) != 0;
    });
    // Freeing the waiting frame cancels its wait, which runs the handler while the engine is being
    // torn down. A start made there must return 0, the id of a refused routine.
    engine.reset();
    EXPECT_FALSE(restarted);
    EXPECT_TRUE(producer.jobs[0].completer.cancelled());
}

}  // namespace
}  // namespace zorvex

namespace zorvex {
namespace {

TEST_F(RoutineTest, OutsideWaitWithinGivesUpAfterItsTimeAndTellsTheProducer) {
    FakeProducer producer;
    std::vector<std::string> got;
    PassToken drain = engine.addPass(Phase::Input, [&](double) {
        // In frame 30 the last job is still request 1: request 2 is fetched later in the same
        // frame, once the routine has read this answer.
        if (engine.frame() == 30) producer.jobs.back().completer.complete("quick");
    });
    owner.start([](FakeProducer& p, Engine& e, std::vector<std::string>& out) -> Routine {
        std::optional<std::string> first = co_await p.fetch(1).within(1.0);  // answered at 0.5 s
        out.push_back(first.value_or("timeout") + " @" + std::to_string(e.frame()));
        // Begins in frame 30 and lasts 10 s, which is 600 frames, so it gives up in frame 630 with
        // an empty optional.
        std::optional<std::string> second = co_await p.fetch(2).within(10.0);  // never answered
        out.push_back(second.value_or("timeout") + " @" + std::to_string(e.frame()));
    }(producer, engine, got));
    engine.runFor(20.0, kStep);
    EXPECT_EQ(got, (std::vector<std::string>{"quick @30", "timeout @630"}));
    // Request 1 was answered and is not reported; giving up on request 2 counts as a cancel.
    EXPECT_EQ(producer.cancelled, std::vector<int>{2});
    EXPECT_FALSE(producer.jobs.back().completer.complete("too late"));
}

}  // namespace
}  // namespace zorvex

namespace zorvex {
namespace {

TEST_F(RoutineTest, AnAnswerLandingInTheFrameItsTimeRunsOutWins) {
    // The answer and the time limit race on one thread: an answer completed in the very frame
    // whose time reaches the limit is read there, and the producer is not told to cancel.
    FakeProducer producer;
    std::vector<std::string> got;
    PassToken drain = engine.addPass(Phase::Input, [&](double) {
        // Frame 60 is at 1.0 s, exactly the limit. Input runs before routines are resumed, so the
        // answer is there when the wait is looked at.
        if (engine.frame() == 60 && !producer.jobs.empty()) producer.jobs.back().completer.complete("just in time");
    });
    owner.start([](FakeProducer& p, Engine& e, std::vector<std::string>& out) -> Routine {
        auto timed = p.fetch(1).within(1.0);
        std::optional<std::string> answer = co_await timed;
        out.push_back(answer.value_or("timeout") + " @" + std::to_string(e.frame()));
    }(producer, engine, got));
    engine.runFor(3.0, kStep);
    EXPECT_EQ(got, (std::vector<std::string>{"just in time @60"}));
    EXPECT_TRUE(producer.cancelled.empty());
}

TEST_F(RoutineTest, CancelHandlerMayDropItsOwnCompleter) {
    // A producer that forgets the job (and so the completer) from inside its cancel handler.
    std::optional<Completer<int>> job;
    bool cancelled = false;
    owner.start([](std::optional<Completer<int>>& slot, bool& flag) -> Routine {
        auto [wait, completer] = makeOutsideWait<int>();
        // Registered before the completer is moved into the slot, so the handler has to travel
        // with it. The flag is set before the reset, because the reset destroys the completer
        // whose handler is running.
        completer.onCancel([&slot, &flag] {
            flag = true;
            slot.reset();
        });
        slot.emplace(std::move(completer));
        co_await std::move(wait);
    }(job, cancelled));
    engine.tick(kStep);
    // Runs the handler, which empties the slot while the cancel is still in progress.
    owner.stopAll();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(job.has_value());
}

}  // namespace
}  // namespace zorvex
