#pragma once
// The frame loop. One thread. Each tick runs, in order:
//
//   Input -> Update -> routines whose wait is over -> LateUpdate
//         -> end-of-frame routines -> EndOfFrame -> Render
//
// Modules plug into the phases with addPass(); the scene graph registers its input, update,
// late-update and render passes, the HTTP layer drains finished transfers in Input, and so on.
// Within a phase, passes run by (order, registration) so the order is stable.
//
// Nothing changes under an iteration: passes and routines added or removed while a phase runs
// are queued and applied between phases (a removed pass is never called again, even later in
// the same phase; an added one runs from the next time its phase comes round). defer() queues
// any other change to the same point.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/clock.h"

namespace zorvex {

class Engine;

namespace detail {
class RoutineScheduler;
// Lets tokens and owners that outlive their engine notice that it is gone.
struct EngineLink {
    Engine* engine = nullptr;
};
}  // namespace detail

// The phases a module can plug into.
enum class Phase { Input, Update, LateUpdate, EndOfFrame, Render };

// Keeps a pass registered while it lives; destroying or resetting it removes the pass.
class PassToken {
public:
    PassToken() = default;
    PassToken(PassToken&& other) noexcept;
    PassToken& operator=(PassToken&& other) noexcept;
    PassToken(const PassToken&) = delete;
    PassToken& operator=(const PassToken&) = delete;
    ~PassToken() { reset(); }

    void reset();
    bool active() const;

private:
    friend class Engine;
    PassToken(std::weak_ptr<detail::EngineLink> link, std::uint64_t id) : link_(std::move(link)), id_(id) {}
    std::weak_ptr<detail::EngineLink> link_;
    std::uint64_t id_ = 0;
};

class Engine {
public:
    using Pass = std::function<void(double dt)>;

    // The engine reads time from the clock it is given; the clock must outlive it. A new engine
    // becomes the current one until it is destroyed (engines nest like scopes).
    explicit Engine(Clock& clock);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The process-wide engine the game's static controllers reach: the most recently created
    // one still alive, or else a default engine on a real clock made on first use.
    static Engine& current();
    // Makes this engine the current one (it stays so until another is made current or created).
    void makeCurrent();

    Clock& clock() const { return clock_; }
    // Frames ticked by this engine.
    std::uint64_t frame() const { return frame_; }
    // True while a tick is running.
    bool inFrame() const { return stage_ != Stage::Idle; }

    // Plugs a pass into a phase. Lower order runs first; equal orders run in registration order.
    [[nodiscard]] PassToken addPass(Phase phase, Pass pass, int order = 0);

    // Runs the action between phases: at once when no phase is running, else when the current
    // phase ends.
    void defer(std::function<void()> action);

    // One frame of dt seconds (a negative or non-finite step counts as 0).
    void tick(double dt);
    // Ticks frames of `step` seconds until `seconds` of game time have passed.
    void runFor(double seconds, double step = 1.0 / 60.0);
    // Ticks frames until the predicate holds (checked before each frame) or the timeout passes.
    // Returns whether the predicate held.
    bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds, double step = 1.0 / 60.0);

    // The real-time loop: ticks with the measured frame time until quit(). After each frame it
    // sleeps what is left of the frame at the target rate, so an idle game does not burn a core.
    void run();
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // Frames per second run() aims for; 0 means never sleep (a renderer that waits for the
    // display's refresh paces the loop itself). Default 60.
    void setTargetFrameRate(double framesPerSecond) { targetFrameRate_ = framesPerSecond; }
    double targetFrameRate() const { return targetFrameRate_; }
    // Longest step run() passes to a frame, so a stall does not turn into one huge jump.
    void setMaxDeltaTime(double seconds) { maxDeltaTime_ = seconds; }
    // How run() waits out the rest of a frame. The default sleeps the thread; a window backend
    // installs a wait that also wakes on input.
    void setIdleWait(std::function<void(double seconds)> wait);
    // Where run() reads the time, in monotonic seconds (default: the steady clock).
    void setTimeSource(std::function<double()> now);

    // Stops every routine of every owner; their frames are destroyed without being resumed.
    void stopAll();
    // Routines alive on this engine.
    std::size_t routineCount() const;

    detail::RoutineScheduler& scheduler() { return *scheduler_; }
    std::weak_ptr<detail::EngineLink> link() const { return link_; }

    // Where the frame is: used by the routines to decide which frame a wait belongs to.
    enum class Stage { Idle, Input, Update, Routines, LateUpdate, EndOfFrameRoutines, EndOfFrame, Render };
    Stage stage() const { return stage_; }

private:
    friend class PassToken;
    struct Entry {
        std::uint64_t id;
        int order;
        Pass pass;
        bool alive = true;
    };
    void runPhase(Stage stage, Phase phase, double dt);
    void applyPending();
    void insertPass(Phase phase, Entry entry);
    void removePass(std::uint64_t id);
    bool passActive(std::uint64_t id) const;

    Clock& clock_;
    std::uint64_t frame_ = 0;
    Stage stage_ = Stage::Idle;
    std::vector<Entry> passes_[5];
    std::vector<std::pair<Phase, Entry>> addedPasses_;
    bool removedPasses_ = false;
    std::vector<std::function<void()>> deferred_;
    std::uint64_t nextPassId_ = 0;
    std::shared_ptr<detail::EngineLink> link_;
    std::unique_ptr<detail::RoutineScheduler> scheduler_;

    bool quitRequested_ = false;
    double targetFrameRate_ = 60.0;
    double maxDeltaTime_ = 0.25;
    std::function<void(double)> idleWait_;
    std::function<double()> timeSource_;
};

}  // namespace zorvex
