#pragma once
// The engine's side of the routines: the records of running routines and the two resume
// passes. Only the engine and the routine owners use it.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "platform/routine.h"

namespace zorvex::detail {

struct Task {
    RoutineScheduler* scheduler = nullptr;
    RoutineId id = 0;
    std::uint64_t owner = 0;
    std::coroutine_handle<> top;  // owns the outermost frame; nested frames hang off it
    PromiseBase* topPromise = nullptr;
    std::coroutine_handle<> leaf;  // the innermost frame, the one that waits

    WaitKind kind = WaitKind::None;
    std::uint64_t waitFrame = 0;      // the frame in which the wait began
    std::uint64_t endOfFrame = 0;     // for endOfFrame(): the frame whose end resumes it
    double waitUntilTime = 0.0;       // for seconds()
    const std::function<bool()>* predicate = nullptr;  // for until(); lives in the frame
    bool ready = false;               // for outside waits
    std::exception_ptr waitError;

    bool running = false;  // inside a resume: its frames must not be destroyed now
    bool stopRequested = false;
    bool dead = false;  // frames destroyed; the record goes at the next compaction
};

class RoutineScheduler {
public:
    explicit RoutineScheduler(Engine& engine);
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    Engine& engine() const { return engine_; }

    RoutineId start(std::uint64_t owner, std::coroutine_handle<> top, PromiseBase* promise);
    // One routine, if it belongs to the owner.
    void stop(RoutineId id, std::uint64_t owner);
    void stopOwner(std::uint64_t owner);
    void stopAll();
    bool isRunning(RoutineId id, std::uint64_t owner) const;
    std::size_t count(std::uint64_t owner) const;
    std::size_t count() const;

    // The two resume passes of a frame.
    void resumeReady();
    void resumeEndOfFrame();
    // Drops the records of finished routines; a no-op while a resume is under way.
    void compact();

    void suspend(Task* task, std::coroutine_handle<> leaf, WaitKind kind, double seconds,
                 const std::function<bool()>* predicate);

    static std::uint64_t newOwnerId();

private:
    void resume(Task* task);
    void afterResume(Task* task);
    void requestStop(Task* task);
    void destroy(Task* task);

    Engine& engine_;
    std::vector<std::unique_ptr<Task>> tasks_;
    RoutineId nextId_ = 0;
    int busy_ = 0;  // resumes and passes under way
};

}  // namespace zorvex::detail
