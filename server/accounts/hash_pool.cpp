/*
 * Runs jobs in arrival order on a fixed set of threads. Submitting checks the limit and queues
 * under one lock, then wakes a worker; destruction stops intake and joins the workers once the
 * queue is empty.
 */
#include "server/accounts/hash_pool.h"

#include <algorithm>

#include "server/http/router.h"

namespace zorvex::server {

HashPool::HashPool(int threads, int queueLimit) : queueLimit_(std::max(0, queueLimit)) {
    for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { work(); });
}

HashPool::~HashPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

bool HashPool::full() const {
    // Waiting and running jobs count together: with 2 threads and a queue limit of 3, the sixth
    // job is refused while five are in flight.
    const auto inFlight = static_cast<int>(jobs_.size()) + busy_;
    return stopping_ || inFlight >= queueLimit_ + static_cast<int>(threads_.size());
}

void HashPool::checkRoom() {
    std::lock_guard lock(mutex_);
    if (full()) throw ApiError(ERROR_TRY_AGAIN, "The server is busy. Please try again in a moment.");
}

void HashPool::submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (full()) throw ApiError(ERROR_TRY_AGAIN, "The server is busy. Please try again in a moment.");
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void HashPool::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            // Stopping alone does not end a worker: queued jobs still run, so callers blocked in
            // run() get their results.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            ++busy_;
        }
        job();
        std::lock_guard lock(mutex_);
        --busy_;
    }
}

}  // namespace zorvex::server
