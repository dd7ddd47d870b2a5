/*
 * Drives the game frame by frame: each tick steps the clock, then runs the passes phase by phase,
 * with routines resumed after Update and again after LateUpdate. Passes and deferred actions that
 * arrive during a frame are queued, and removed passes are only marked; applyPending() settles all
 * of this between phases, so a phase's list stays fixed while it is walked. Tokens reach the
 * engine through a weak link that its destructor clears, so they may outlive it.
 */
#include "platform/engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "platform/log.h"
#include "platform/routine_scheduler.h"

namespace zorvex {
namespace {

// Engines alive, most recent last; current() is the last one.
std::vector<Engine*>& engines() {
    // Built on first use, so an engine created during static initialisation can already register.
    static std::vector<Engine*> list;
    return list;
}

double steadySeconds() {
    using namespace std::chrono;
    // A steady clock, so changes to the system time do not disturb frame steps.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Deferred actions that keep deferring more would never let the frame go on.
constexpr int kMaxApplyRounds = 64;

}  // namespace

PassToken::PassToken(PassToken&& other) noexcept
    : link_(std::move(other.link_)), id_(std::exchange(other.id_, 0)) {}

PassToken& PassToken::operator=(PassToken&& other) noexcept {
    if (this != &other) {
        reset();
        link_ = std::move(other.link_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void PassToken::reset() {
    if (id_ == 0) return;
    // The id is cleared before the engine is called, so a nested or second reset() does nothing. A
    // token whose engine is gone just forgets its id.
    const std::uint64_t id = std::exchange(id_, 0);
    if (auto link = link_.lock(); link && link->engine) link->engine->removePass(id);
    link_.reset();
}

bool PassToken::active() const {
    if (id_ == 0) return false;
    auto link = link_.lock();
    return link && link->engine && link->engine->passActive(id_);
}

Engine::Engine(Clock& clock)
    : clock_(clock),
      link_(std::make_shared<detail::EngineLink>(detail::EngineLink{this})),
      scheduler_(std::make_unique<detail::RoutineScheduler>(*this)) {
    engines().push_back(this);
}

Engine::~Engine() {
    // Owners and tokens see the engine as gone from here on: a frame destructor or a cancel
    // handler that stops or starts routines while the frames go finds nothing to act on.
    link_->engine = nullptr;
    link_.reset();
    // Routines go while the passes and the rest of the engine still exist, since destroying their
    // frames can run code that refers to them.
    scheduler_->stopAll();
    scheduler_.reset();
    for (auto& list : passes_) list.clear();
    std::erase(engines(), this);
}

Engine& Engine::current() {
    if (engines().empty()) {
        // Declared before the engine so that it is destroyed after it; the engine keeps a
        // reference to its clock. The engine's constructor puts it in the list.
        static RealClock defaultClock;
        static Engine defaultEngine(defaultClock);
        if (engines().empty()) engines().push_back(&defaultEngine);
    }
    return *engines().back();
}

void Engine::makeCurrent() {
    std::erase(engines(), this);
    engines().push_back(this);
}

std::size_t Engine::routineCount() const { return scheduler_->count(); }

void Engine::stopAll() { scheduler_->stopAll(); }

PassToken Engine::addPass(Phase phase, Pass pass, int order) {
    if (!pass) return {};
    Entry entry{++nextPassId_, order, std::move(pass), true};
    const std::uint64_t id = entry.id;
    // A pass added mid-frame joins when the current phase ends. One added to Update during Input
    // still runs in this frame, while one added to Input waits for the next tick.
    if (inFrame())
        addedPasses_.emplace_back(phase, std::move(entry));
    else
        insertPass(phase, std::move(entry));
    return PassToken(link_, id);
}

void Engine::insertPass(Phase phase, Entry entry) {
    auto& list = passes_[static_cast<std::size_t>(phase)];
    // After every pass of a lower or equal order: equal orders keep registration order.
    auto at = std::upper_bound(list.begin(), list.end(), entry.order,
                               [](int order, const Entry& e) { return order < e.order; });
    list.insert(at, std::move(entry));
}

void Engine::removePass(std::uint64_t id) {
    for (auto& list : passes_)
        for (Entry& e : list)
            if (e.id == id && e.alive) {
                e.alive = false;  // never called again; dropped between phases
                removedPasses_ = true;
                if (!inFrame()) applyPending();
                return;
            }
    // Not in a phase list yet, so it can be erased outright and never runs.
    std::erase_if(addedPasses_, [id](const auto& added) { return added.second.id == id; });
}

bool Engine::passActive(std::uint64_t id) const {
    for (const auto& list : passes_)
        for (const Entry& e : list)
            if (e.id == id) return e.alive;
    for (const auto& added : addedPasses_)
        if (added.second.id == id) return true;
    return false;
}

void Engine::defer(std::function<void()> action) {
    if (!action) return;
    if (inFrame())
        deferred_.push_back(std::move(action));
    else
        action();
}

// Each round drops dead passes, inserts new ones, compacts the scheduler and then runs the
// deferred actions, which therefore see up-to-date lists.
void Engine::applyPending() {
    for (int round = 0; round < kMaxApplyRounds; ++round) {
        if (removedPasses_) {
            removedPasses_ = false;
            for (auto& list : passes_) std::erase_if(list, [](const Entry& e) { return !e.alive; });
        }
        if (!addedPasses_.empty()) {
            auto added = std::move(addedPasses_);
            addedPasses_.clear();
            for (auto& [phase, entry] : added) insertPass(phase, std::move(entry));
        }
        scheduler_->compact();
        if (deferred_.empty()) return;
        // Moved out first, because an action may defer another one; that lands in the emptied list
        // and runs in the next round instead of growing the list being walked.
        auto actions = std::move(deferred_);
        deferred_.clear();
        for (auto& action : actions) {
            try {
                action();
            } catch (const std::exception& e) {
                Log::error(std::string("A deferred action threw: ") + e.what());
            } catch (...) {
                Log::error("A deferred action threw");
            }
        }
        // Actions may also have added or removed passes, which takes another round to settle.
        if (deferred_.empty() && addedPasses_.empty() && !removedPasses_) return;
    }
    Log::warning("Deferred actions kept deferring more; the rest waits for the next phase");
}

void Engine::runPhase(Stage stage, Phase phase, double dt) {
    stage_ = stage;
    auto& list = passes_[static_cast<std::size_t>(phase)];
    // Nothing is inserted into or erased from the list until the phase ends.
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Skips a pass that an earlier one removed during this same phase.
        if (!list[i].alive) continue;
        // A throwing pass is logged and the rest of the phase still runs.
        try {
            list[i].pass(dt);
        } catch (const std::exception& e) {
            Log::error(std::string("A frame pass threw: ") + e.what());
        } catch (...) {
            Log::error("A frame pass threw");
        }
    }
    applyPending();
}

void Engine::tick(double dt) {
    if (inFrame()) {
        Log::error("Engine::tick called from inside a frame; ignored");
        return;
    }
    ++frame_;
    clock_.beginFrame(dt);
    // Read back from the clock, which turns a negative or non-finite step into 0, so passes get
    // the step that game time really moved by.
    dt = clock_.deltaTime();

    runPhase(Stage::Input, Phase::Input, dt);
    runPhase(Stage::Update, Phase::Update, dt);
    stage_ = Stage::Routines;
    scheduler_->resumeReady();
    applyPending();
    runPhase(Stage::LateUpdate, Phase::LateUpdate, dt);
    stage_ = Stage::EndOfFrameRoutines;
    scheduler_->resumeEndOfFrame();
    applyPending();
    runPhase(Stage::EndOfFrame, Phase::EndOfFrame, dt);
    runPhase(Stage::Render, Phase::Render, dt);
    stage_ = Stage::Idle;
    applyPending();
}

void Engine::runFor(double seconds, double step) {
    if (!(step > 0.0) || !std::isfinite(step)) step = 1.0 / 60.0;
    if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
    // Rounds up to whole frames: 0.1 s at a step of 0.03 gives 4 ticks. The small subtraction
    // keeps a quotient just above a whole number from costing an extra frame.
    const auto frames = static_cast<std::uint64_t>(std::ceil(seconds / step - 1e-9));
    for (std::uint64_t i = 0; i < frames; ++i) tick(step);
}

bool Engine::runUntil(const std::function<bool()>& predicate, double timeoutSeconds, double step) {
    if (!(step > 0.0) || !std::isfinite(step)) step = 1.0 / 60.0;
    double elapsed = 0.0;
    for (;;) {
        // Checked before the first tick and after the last. A timeout of 0 means one check and no
        // tick; 0.1 s at a step of 0.05 means two ticks and three checks.
        if (predicate()) return true;
        if (elapsed + 1e-9 >= timeoutSeconds) return false;
        tick(step);
        elapsed += step;
    }
}

void Engine::setIdleWait(std::function<void(double)> wait) { idleWait_ = std::move(wait); }

void Engine::setTimeSource(std::function<double()> now) { timeSource_ = std::move(now); }

void Engine::run() {
    quitRequested_ = false;
    auto now = [this] { return timeSource_ ? timeSource_() : steadySeconds(); };
    double last = now();
    while (!quitRequested_) {
        const double start = now();
        // Capped so that a long stall does not reach the game as one huge step, and never negative
        // if the time source steps back.
        const double dt = std::clamp(start - last, 0.0, maxDeltaTime_);
        last = start;
        tick(dt);
        if (quitRequested_ || targetFrameRate_ <= 0.0) continue;
        // The wait is measured from the start of the frame, so the tick's own time counts: at 50
        // frames per second a 5 ms tick leaves 15 ms. A late frame goes on without waiting.
        const double remaining = start + 1.0 / targetFrameRate_ - now();
        if (remaining <= 0.0) continue;
        if (idleWait_)
            idleWait_(remaining);
        else
            std::this_thread::sleep_for(std::chrono::duration<double>(remaining));
    }
}

}  // namespace zorvex
