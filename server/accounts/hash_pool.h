#pragma once
// Password hashing (argon2id) on threads of its own, so that a flood of sign-ins waits here and
// not in every request thread: at most `threads` hashes run at once, at most `queueLimit` more
// wait, and a request past that is refused at once with ERROR_TRY_AGAIN ("busy, try again").
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace zorvex::server {

class HashPool {
public:
    HashPool(int threads, int queueLimit);
    ~HashPool();
    HashPool(const HashPool&) = delete;
    HashPool& operator=(const HashPool&) = delete;

    // Runs `fn` on a hashing thread and returns what it returns (or throws what it throws).
    // Throws ApiError(ERROR_TRY_AGAIN) without running it when the queue is full.
    template <class F>
    std::invoke_result_t<F> run(F fn) {
        std::packaged_task<std::invoke_result_t<F>()> task(std::move(fn));
        auto result = task.get_future();
        submit([&task] { task(); });
        return result.get();
    }

    // Throws that same ApiError when run() would refuse now (every thread busy, the queue full):
    // a caller checks before work it would do for nothing, such as counting a sign-in attempt.
    void checkRoom();

private:
    // Queues `job`, or refuses when every thread is busy and the queue is full.
    void submit(std::function<void()> job);
    void work();
    bool full() const;  // under mutex_

    int queueLimit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    int busy_ = 0;  // jobs running
    bool stopping_ = false;
};

}  // namespace zorvex::server
