#pragma once
// Routines: C++20 coroutines resumed by the engine's frame loop.
//
//   Routine blink(Node& node) {
//       for (;;) {
//           node.setActive(!node.activeSelf());
//           co_await seconds(0.5);          // game time of the engine's clock
//       }
//   }
//   RoutineOwner routines;                  // a member of the behaviour or service
//   routines.start(blink(node));            // runs at once up to its first wait
//
// Waits: nextFrame(), endOfFrame(), seconds(s), until(predicate) (checked once per frame),
// another routine (`int n = co_await count();`: its result comes back, its exception is
// rethrown in the awaiter), and outside waits completed by a producer (see OutsideWait below).
//
// Every routine belongs to one RoutineOwner. stop(), stopAll() and the owner's destruction
// destroy the routine's frames, nested ones included, without resuming them: code after the
// pending wait never runs, so a stopped request never calls back. Routines are resumed once per
// frame in the order they were started, and all of them see the same frame time.
//
// A routine that stops itself (or destroys its owner) keeps running up to its next wait and is
// destroyed there. An exception that escapes a started routine ends it and is logged.
//
// Coroutine parameters are copied into the frame, but references and a lambda's captures are
// not: pass values, or make sure what they refer to outlives the routine.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/engine.h"

namespace zorvex {

template <class T>
class BasicRoutine;
// A routine without a result.
using Routine = BasicRoutine<void>;
// A routine that gives back a T to the routine awaiting it.
template <class T>
using RoutineOf = BasicRoutine<T>;

using RoutineId = std::uint64_t;

namespace detail {

struct Task;

enum class WaitKind { None, NextFrame, EndOfFrame, Time, Until, Outside, OutsideOrTime };

// Registers what the suspending routine waits for; `leaf` is the frame to resume.
void suspendTask(Task* task, std::coroutine_handle<> leaf, WaitKind kind, double seconds = 0.0,
                 const std::function<bool()>* predicate = nullptr);
// Marks an outside wait as over: the routine resumes in the next routines phase.
void wakeTask(Task* task);
// An exception raised while checking the wait (an until() predicate that threw), or null.
std::exception_ptr takeWaitError(Task* task);

struct PromiseBase {
    Task* task = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> self) noexcept {
            std::coroutine_handle<> next = self.promise().continuation;
            return next ? next : std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <class T>
struct ResultHolder {
    std::optional<T> value;
    template <class U = T>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
    T take() { return std::move(*value); }
};

template <>
struct ResultHolder<void> {
    void return_void() noexcept {}
    void take() noexcept {}
};

template <class P>
Task* taskOf(std::coroutine_handle<P> h) {
    static_assert(std::is_base_of_v<PromiseBase, P>, "engine waits can only be awaited inside a Routine");
    if (h.promise().task == nullptr) throw std::logic_error("a routine waited before it was started");
    return h.promise().task;
}

}  // namespace detail

template <class T>
class [[nodiscard]] BasicRoutine {
public:
    struct promise_type : detail::PromiseBase, detail::ResultHolder<T> {
        BasicRoutine get_return_object() { return BasicRoutine(Handle::from_promise(*this)); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    BasicRoutine() = default;
    BasicRoutine(BasicRoutine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    BasicRoutine& operator=(BasicRoutine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    BasicRoutine(const BasicRoutine&) = delete;
    BasicRoutine& operator=(const BasicRoutine&) = delete;
    ~BasicRoutine() {
        if (handle_) handle_.destroy();
    }

    // False once handed to an owner (or when moved from).
    explicit operator bool() const { return static_cast<bool>(handle_); }

    // Awaiting a routine runs it inside the awaiting one, sharing its owner and its stop.
    auto operator co_await() & noexcept { return Awaiter{handle_}; }
    auto operator co_await() && noexcept { return Awaiter{handle_}; }

private:
    friend class RoutineOwner;
    explicit BasicRoutine(Handle h) : handle_(h) {}
    Handle release() { return std::exchange(handle_, {}); }

    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) {
            child.promise().task = detail::taskOf(parent);
            child.promise().continuation = parent;
            return child;
        }
        T await_resume() {
            if (!child) throw std::logic_error("awaited an empty routine");
            if (child.promise().error) std::rethrow_exception(child.promise().error);
            return child.promise().take();
        }
    };

    Handle handle_;
};

// Resumes the routine in the next frame's routines phase.
struct NextFrameWait {
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        detail::suspendTask(detail::taskOf(h), h, detail::WaitKind::NextFrame);
    }
    void await_resume() const noexcept {}
};
inline NextFrameWait nextFrame() { return {}; }

// Resumes the routine after LateUpdate, before rendering: in this frame when awaited before
// that point of a frame, else in the next one.
struct EndOfFrameWait {
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        detail::suspendTask(detail::taskOf(h), h, detail::WaitKind::EndOfFrame);
    }
    void await_resume() const noexcept {}
};
inline EndOfFrameWait endOfFrame() { return {}; }

// Resumes the routine in the first frame whose game time is at least `s` seconds after the
// time of the frame that began the wait; never in the same frame, even for s <= 0.
struct SecondsWait {
    double duration;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        detail::suspendTask(detail::taskOf(h), h, detail::WaitKind::Time, duration);
    }
    void await_resume() const noexcept {}
};
inline SecondsWait seconds(double s) { return {s}; }

// Goes on at once when the predicate already holds; otherwise checks it once per frame, in
// the routines phase. A predicate that throws ends the wait with its exception.
struct UntilWait {
    std::function<bool()> predicate;
    detail::Task* task = nullptr;
    bool await_ready() const { return predicate(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        task = detail::taskOf(h);
        detail::suspendTask(task, h, detail::WaitKind::Until, 0.0, &predicate);
    }
    void await_resume() {
        if (task)
            if (std::exception_ptr error = detail::takeWaitError(task)) std::rethrow_exception(error);
    }
};
// A predicate written inline in `co_await until(...)` must own nothing: capture by reference or
// plain values. GCC 12 destroys a temporary of a co_await expression that lives across the
// suspension a second time after the wait, so a closure holding a std::string or a shared_ptr
// there would be freed twice. That form does not compile; make an owning predicate outside the
// co_await expression with untilOwning() (in a helper that returns the wait, or a named one:
// `UntilWait w = untilOwning(...); co_await w;`).
template <class F>
    requires std::is_invocable_r_v<bool, F&>
UntilWait until(F&& predicate) {
    static_assert(std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>,
                  "until(): this predicate owns resources; build it with untilOwning() outside the co_await");
    return {std::function<bool()>(std::forward<F>(predicate)), nullptr};
}
inline UntilWait untilOwning(std::function<bool()> predicate) { return {std::move(predicate), nullptr}; }

// The producer of an outside wait let it go without completing it.
class WaitAbandoned : public std::runtime_error {
public:
    WaitAbandoned() : std::runtime_error("the producer of an outside wait went away without an answer") {}
};

namespace detail {

struct OutsideStateBase {
    Task* waiter = nullptr;
    bool completed = false;
    bool cancelled = false;
    bool abandoned = false;
    std::function<void()> onCancel;

    void wake() {
        if (waiter) wakeTask(waiter);
    }
    // The waiting side went away before an answer came.
    void cancel() noexcept;
};

template <class T>
using OutsideValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
struct OutsideState : OutsideStateBase {
    std::optional<OutsideValue<T>> value;
};

}  // namespace detail

template <class T>
class Completer;
template <class T>
class TimedOutsideWait;

// The routine's end of an outside wait: `T result = co_await wait;`. The routine resumes in the
// routines phase after the producer calls complete(). Destroying it unanswered (the routine was
// stopped, or the wait was dropped without being awaited) tells the producer through onCancel.
template <class T>
class [[nodiscard]] OutsideWait {
public:
    OutsideWait() = default;
    OutsideWait(OutsideWait&& other) noexcept : state_(std::move(other.state_)) {}
    OutsideWait& operator=(OutsideWait&& other) noexcept {
        if (this != &other) {
            release();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    OutsideWait(const OutsideWait&) = delete;
    OutsideWait& operator=(const OutsideWait&) = delete;
    ~OutsideWait() { release(); }

    bool await_ready() const noexcept { return !state_ || state_->completed || state_->abandoned; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        detail::Task* task = detail::taskOf(h);
        detail::suspendTask(task, h, detail::WaitKind::Outside);
        state_->waiter = task;
    }
    T await_resume() {
        if (!state_) throw std::logic_error("awaited an empty outside wait");
        state_->waiter = nullptr;
        if (!state_->completed) throw WaitAbandoned();
        if constexpr (!std::is_void_v<T>) return std::move(*state_->value);
    }

    // Waits at most `s` seconds of game time (timed like seconds()). When time runs out first
    // the producer is told, exactly as if the routine had stopped.
    TimedOutsideWait<T> within(double s) && { return TimedOutsideWait<T>(std::move(*this), s); }

private:
    template <class U>
    friend std::pair<OutsideWait<U>, Completer<U>> makeOutsideWait();
    friend class TimedOutsideWait<T>;
    explicit OutsideWait(std::shared_ptr<detail::OutsideState<T>> state) : state_(std::move(state)) {}
    void release() noexcept {
        if (!state_) return;
        state_->waiter = nullptr;
        if (!state_->completed && !state_->abandoned) state_->cancel();
        state_.reset();
    }
    std::shared_ptr<detail::OutsideState<T>> state_;
};

// An outside wait with a time limit: gives std::optional<T> (bool for T = void), empty when
// the time ran out.
template <class T>
class [[nodiscard]] TimedOutsideWait {
public:
    using Result = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

    bool await_ready() const noexcept { return wait_.await_ready(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        detail::Task* task = detail::taskOf(h);
        detail::suspendTask(task, h, detail::WaitKind::OutsideOrTime, seconds_);
        wait_.state_->waiter = task;
    }
    Result await_resume() {
        if (wait_.state_ && !wait_.state_->completed && !wait_.state_->abandoned) {
            wait_.release();  // timed out: the producer hears of it now
            return Result{};
        }
        if constexpr (std::is_void_v<T>) {
            wait_.await_resume();
            return true;
        } else {
            return Result(wait_.await_resume());
        }
    }

private:
    friend class OutsideWait<T>;
    TimedOutsideWait(OutsideWait<T> wait, double s) : wait_(std::move(wait)), seconds_(s) {}
    OutsideWait<T> wait_;
    double seconds_;
};

// The producer's end of an outside wait. Use it on the main thread only (a producer fed by
// other threads hands results over and completes them while the engine ticks).
template <class T>
class Completer {
public:
    Completer() = default;
    Completer(Completer&& other) noexcept : state_(std::move(other.state_)) {}
    Completer& operator=(Completer&& other) noexcept {
        if (this != &other) {
            abandon();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Completer(const Completer&) = delete;
    Completer& operator=(const Completer&) = delete;
    // Dropping an unanswered wait resumes the routine with WaitAbandoned, so it does not hang.
    ~Completer() { abandon(); }

    // Delivers the answer. Returns false (and does nothing) when the wait was already answered
    // or the routine is gone.
    template <class U = T>
        requires(!std::is_void_v<U>)
    bool complete(U&& value) {
        if (!open()) return false;
        state_->value.emplace(std::forward<U>(value));
        return finish();
    }
    bool complete()
        requires std::is_void_v<T>
    {
        if (!open()) return false;
        state_->value.emplace();
        return finish();
    }

    // The routine was stopped or dropped the wait: nobody will read an answer.
    bool cancelled() const { return state_ && state_->cancelled; }
    // Called once when the routine goes away unanswered (at once when it already has); the
    // place to abort the work behind the wait. It must not throw.
    void onCancel(std::function<void()> handler) {
        if (!state_) return;
        if (state_->cancelled) {
            if (handler) handler();
            return;
        }
        state_->onCancel = std::move(handler);
    }
    explicit operator bool() const { return static_cast<bool>(state_); }

private:
    template <class U>
    friend std::pair<OutsideWait<U>, Completer<U>> makeOutsideWait();
    explicit Completer(std::shared_ptr<detail::OutsideState<T>> state) : state_(std::move(state)) {}
    bool open() const { return state_ && !state_->completed && !state_->cancelled && !state_->abandoned; }
    bool finish() {
        state_->completed = true;
        state_->onCancel = nullptr;
        state_->wake();
        return true;
    }
    void abandon() noexcept {
        if (!state_) return;
        if (open()) {
            state_->abandoned = true;
            state_->onCancel = nullptr;
            state_->wake();
        }
        state_.reset();
    }
    std::shared_ptr<detail::OutsideState<T>> state_;
};

// A fresh outside wait: hand the first to the routine (return it from `get(url)`), keep the
// second with the work that will answer it.
template <class T>
std::pair<OutsideWait<T>, Completer<T>> makeOutsideWait() {
    auto state = std::make_shared<detail::OutsideState<T>>();
    return {OutsideWait<T>(state), Completer<T>(state)};
}

// Owns routines. A member of each behaviour or service that runs routines; its destruction
// stops them all.
class RoutineOwner {
public:
    // Attached to the current engine.
    RoutineOwner();
    explicit RoutineOwner(Engine& engine);
    ~RoutineOwner();
    RoutineOwner(const RoutineOwner&) = delete;
    RoutineOwner& operator=(const RoutineOwner&) = delete;

    // Starts the routine: it runs at once up to its first wait. Returns its id (0 when the
    // routine was empty or the engine is gone).
    template <class T>
    RoutineId start(BasicRoutine<T> routine) {
        auto handle = routine.release();
        if (!handle) return startErased({}, nullptr);
        return startErased(handle, &handle.promise());
    }
    // Stops one routine of this owner.
    void stop(RoutineId id);
    void stopAll();
    bool isRunning(RoutineId id) const;
    // Routines of this owner still running.
    std::size_t count() const;

private:
    RoutineId startErased(std::coroutine_handle<> top, detail::PromiseBase* promise);
    detail::RoutineScheduler* scheduler() const;

    std::weak_ptr<detail::EngineLink> engine_;
    std::uint64_t id_;
};

}  // namespace zorvex
