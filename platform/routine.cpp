/*
 * Runs coroutines from the engine's frame loop, with one Task record for each started routine.
 * start() runs a routine to its first wait, where suspend() notes what it waits for; resumeReady()
 * and resumeEndOfFrame() later resume the due ones, and afterResume() decides whether the routine
 * lives on. Stopping destroys the coroutine frames at once, or at the next wait if the routine is
 * running. Records are only marked dead until compact() erases them, so indexes and Task pointers
 * hold during a pass. RoutineOwner reaches the scheduler through a weak link and does nothing once
 * the engine is gone.
 */
#include "platform/routine.h"

#include <atomic>
#include <string>

#include "platform/log.h"
#include "platform/routine_scheduler.h"

namespace zorvex {
namespace detail {
namespace {

// How much later than its due time a timed wait may be seen as due: sums of frame steps
// (30 steps of 1/60) miss round figures by a few ulps.
constexpr double kTimeSlack = 1e-9;

// Rethrowing is the way to read an exception_ptr's message; the pointer must not be null.
std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

// Keeps a counter raised for a scope.
struct Busy {
    // While the counter is above zero compact() erases nothing. It is a count, not a flag, because
    // passes, starts and stops nest.
    int& n;
    explicit Busy(int& counter) : n(counter) { ++n; }
    ~Busy() { --n; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

}  // namespace

void suspendTask(Task* task, std::coroutine_handle<> leaf, WaitKind kind, double seconds,
                 const std::function<bool()>* predicate) {
    task->scheduler->suspend(task, leaf, kind, seconds, predicate);
}

// Only sets a flag; resumeReady() does the resuming, so a producer never runs routine code inside
// its own complete() call.
void wakeTask(Task* task) { task->ready = true; }

// Taking the error clears it, so it is delivered once.
std::exception_ptr takeWaitError(Task* task) { return std::exchange(task->waitError, nullptr); }

void OutsideStateBase::cancel() noexcept {
    cancelled = true;
    waiter = nullptr;
    // The handler is moved out before the call, so it cannot run twice even if it leads back here.
    // Its exceptions are caught because leaving a noexcept function would terminate the program.
    if (auto handler = std::exchange(onCancel, nullptr)) {
        try {
            handler();
        } catch (const std::exception& e) {
            Log::error(std::string("An outside wait's cancel handler threw: ") + e.what());
        } catch (...) {
            Log::error("An outside wait's cancel handler threw");
        }
    }
}

RoutineScheduler::RoutineScheduler(Engine& engine) : engine_(engine) {}

RoutineScheduler::~RoutineScheduler() {
    // Frames may run destructors that stop or start routines: index, never iterate.
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        Task* task = tasks_[i].get();
        if (!task->dead) destroy(task);
    }
}

std::uint64_t RoutineScheduler::newOwnerId() {
    // Shared by all schedulers, so owners of different engines never have equal ids; the first is
    // 1.
    static std::atomic<std::uint64_t> next{0};
    return ++next;
}

RoutineId RoutineScheduler::start(std::uint64_t owner, std::coroutine_handle<> top, PromiseBase* promise) {
    auto record = std::make_unique<Task>();
    Task* task = record.get();
    task->scheduler = this;
    task->id = ++nextId_;
    task->owner = owner;
    task->top = top;
    task->topPromise = promise;
    task->leaf = top;
    promise->task = task;
    // The vector may reallocate while routines start others, but the Task itself stays put because
    // the vector holds pointers.
    tasks_.push_back(std::move(record));  // appended: resumed from the next pass on
    Busy busy(busy_);
    resume(task);
    // The record is still readable even if the routine has already finished, since Busy holds off
    // compact().
    return task->id;
}

void RoutineScheduler::resume(Task* task) {
    task->running = true;
    // Cleared so that afterResume() can tell whether the routine registered a new wait.
    task->kind = WaitKind::None;
    // The leaf is the innermost waiting frame; when it finishes, its final awaiter passes control
    // to the routine that awaited it.
    task->leaf.resume();
    afterResume(task);
}

void RoutineScheduler::afterResume(Task* task) {
    task->running = false;
    // Completion is tested first, so a routine that stops itself and then fails still gets its
    // exception logged.
    if (task->top.done()) {
        if (task->topPromise->error)
            Log::error("A routine ended with an exception: " + describe(task->topPromise->error));
        destroy(task);
    } else if (task->stopRequested) {
        destroy(task);
    } else if (task->kind == WaitKind::None) {
        Log::error("A routine waited on something the engine does not resume; it was stopped");
        destroy(task);
    }
}

void RoutineScheduler::requestStop(Task* task) {
    if (task->dead) return;
    task->stopRequested = true;
    // A running coroutine must not be destroyed; afterResume() or the predicate check in
    // resumeReady() does it later.
    if (!task->running) destroy(task);
}

void RoutineScheduler::destroy(Task* task) {
    // Marked dead before the frame goes, because destructors in it may call stop again and must
    // find nothing to do. Destroying the top frame also destroys nested routines, which live as
    // objects inside it.
    task->dead = true;
    task->stopRequested = true;
    if (auto top = std::exchange(task->top, {})) top.destroy();
    task->leaf = {};
    task->predicate = nullptr;
}

void RoutineScheduler::stop(RoutineId id, std::uint64_t owner) {
    // Frame destructors may apply the engine's pending changes, which compacts the records.
    Busy busy(busy_);
    for (std::size_t i = 0; i < tasks_.size(); ++i)
        if (tasks_[i]->id == id && tasks_[i]->owner == owner) {
            requestStop(tasks_[i].get());
            return;
        }
}

void RoutineScheduler::stopOwner(std::uint64_t owner) {
    Busy busy(busy_);
    for (std::size_t i = 0; i < tasks_.size(); ++i)
        if (tasks_[i]->owner == owner) requestStop(tasks_[i].get());
}

void RoutineScheduler::stopAll() {
    Busy busy(busy_);
    for (std::size_t i = 0; i < tasks_.size(); ++i) requestStop(tasks_[i].get());
}

bool RoutineScheduler::isRunning(RoutineId id, std::uint64_t owner) const {
    // A routine that was asked to stop counts as not running, even while it still executes up to
    // its next wait.
    for (const auto& task : tasks_)
        if (task->id == id && task->owner == owner) return !task->dead && !task->stopRequested;
    return false;
}

std::size_t RoutineScheduler::count(std::uint64_t owner) const {
    std::size_t n = 0;
    for (const auto& task : tasks_)
        if (task->owner == owner && !task->dead && !task->stopRequested) ++n;
    return n;
}

std::size_t RoutineScheduler::count() const {
    std::size_t n = 0;
    for (const auto& task : tasks_)
        if (!task->dead && !task->stopRequested) ++n;
    return n;
}

void RoutineScheduler::suspend(Task* task, std::coroutine_handle<> leaf, WaitKind kind, double seconds,
                               const std::function<bool()>* predicate) {
    const Engine::Stage stage = engine_.stage();
    task->leaf = leaf;
    task->kind = kind;
    task->waitFrame = engine_.frame();
    // Clears a wake left from an earlier wait, which would otherwise end this one at once.
    task->ready = false;
    task->waitError = nullptr;
    task->predicate = predicate;
    // Begun at game time 10.0, seconds(0.5) is due at 10.5.
    task->waitUntilTime = engine_.clock().time() + seconds;
    // Before the end-of-frame pass of a running frame, the wait ends with this frame.
    const bool beforeEnd = stage != Engine::Stage::Idle && stage < Engine::Stage::EndOfFrameRoutines;
    // In frame 7, a wait begun before the end-of-frame stage gets 7; one begun during or after it,
    // or while idle, gets 8.
    task->endOfFrame = engine_.frame() + (beforeEnd ? 0 : 1);
}

void RoutineScheduler::resumeReady() {
    Busy busy(busy_);
    const std::uint64_t frame = engine_.frame();
    const double now = engine_.clock().time();
    const std::size_t n = tasks_.size();  // routines started during the pass wait for the next
    for (std::size_t i = 0; i < n; ++i) {
        Task* task = tasks_[i].get();
        if (task->dead || task->running || task->stopRequested) continue;
        bool due = false;
        switch (task->kind) {
            case WaitKind::NextFrame:
                // The strict comparison keeps a wait begun in this frame from ending in it, so a
                // looping routine advances one step per frame.
                due = frame > task->waitFrame;
                break;
            case WaitKind::Time:
                // A wait until 10.5 is accepted at 10.4999999999, which would otherwise cost a
                // whole extra frame.
                due = frame > task->waitFrame && now + kTimeSlack >= task->waitUntilTime;
                break;
            case WaitKind::Until:
                if (frame > task->waitFrame) {
                    // The predicate lives in the routine's frame: keep the frame alive while
                    // it runs, even if the predicate stops the routine.
                    task->running = true;
                    try {
                        due = (*task->predicate)();
                    } catch (...) {
                        // The routine is resumed so that the wait can rethrow this inside it,
                        // where it can be caught.
                        task->waitError = std::current_exception();
                        due = true;
                    }
                    task->running = false;
                    if (task->stopRequested) {
                        destroy(task);
                        continue;
                    }
                }
                break;
            case WaitKind::Outside:
                // No frame check here: an answer that came earlier in the same frame is picked up
                // by this pass.
                due = task->ready;
                break;
            case WaitKind::OutsideOrTime:
                due = task->ready || (frame > task->waitFrame && now + kTimeSlack >= task->waitUntilTime);
                break;
            // Left to resumeEndOfFrame().
            case WaitKind::EndOfFrame:
            case WaitKind::None:
                break;
        }
        if (due) resume(task);
    }
}

void RoutineScheduler::resumeEndOfFrame() {
    Busy busy(busy_);
    const std::uint64_t frame = engine_.frame();
    const std::size_t n = tasks_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Task* task = tasks_[i].get();
        if (task->dead || task->running || task->stopRequested) continue;
        if (task->kind == WaitKind::EndOfFrame && task->endOfFrame <= frame) resume(task);
    }
}

void RoutineScheduler::compact() {
    // Some caller up the stack still holds an index or a Task pointer; dead records wait for a
    // later call.
    if (busy_ > 0) return;
    std::erase_if(tasks_, [](const std::unique_ptr<Task>& task) { return task->dead; });
}

}  // namespace detail

RoutineOwner::RoutineOwner() : RoutineOwner(Engine::current()) {}

RoutineOwner::RoutineOwner(Engine& engine) : engine_(engine.link()), id_(detail::RoutineScheduler::newOwnerId()) {}

RoutineOwner::~RoutineOwner() { stopAll(); }

detail::RoutineScheduler* RoutineOwner::scheduler() const {
    // Locked on each use because an owner may outlive its engine.
    auto link = engine_.lock();
    return link && link->engine ? &link->engine->scheduler() : nullptr;
}

RoutineId RoutineOwner::startErased(std::coroutine_handle<> top, detail::PromiseBase* promise) {
    if (!top) {
        Log::warning("Started an empty routine");
        return 0;
    }
    detail::RoutineScheduler* s = scheduler();
    if (!s) {
        // The caller has already released the frame, so it would leak if not destroyed here.
        top.destroy();
        Log::warning("Started a routine after its engine was gone");
        return 0;
    }
    return s->start(id_, top, promise);
}

void RoutineOwner::stop(RoutineId id) {
    // Passing the owner's id keeps one owner from stopping another's routine.
    if (auto* s = scheduler()) s->stop(id, id_);
}

void RoutineOwner::stopAll() {
    if (auto* s = scheduler()) s->stopOwner(id_);
}

bool RoutineOwner::isRunning(RoutineId id) const {
    auto* s = scheduler();
    return s && s->isRunning(id, id_);
}

std::size_t RoutineOwner::count() const {
    auto* s = scheduler();
    return s ? s->count(id_) : 0;
}

}  // namespace zorvex
