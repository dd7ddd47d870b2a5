#include "server/storage/group_commit.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/log.h"

namespace zorvex::server {
namespace {

// A request that holds the single writer longer than this stalls every other: it is logged.
constexpr auto kLongWrite = std::chrono::milliseconds(20);

}  // namespace

GroupCommitWriter::GroupCommitWriter(WriterSession& session, int maxBatch)
    : session_(session), maxBatch_(static_cast<std::size_t>(std::max(1, maxBatch))) {
    waker_ = std::thread([this] { wakeLoop(); });
    thread_ = std::thread([this] { loop(); });
}

GroupCommitWriter::~GroupCommitWriter() { stop(); }

void GroupCommitWriter::write(const std::function<void(StoreTx&)>& fn) {
    Job job{&fn, {}, false, {}};
    {
        std::lock_guard lock(mutex_);
        if (stopping_) throw StorageError("storage is closed");
        queue_.push_back(&job);
        if (queue_.size() == 1) wake_.notify_one();  // the writer sleeps only on an empty queue
    }
    {
        std::unique_lock lock(doneMutex_);
        job.woken.wait(lock, [&] { return job.done; });
    }
    if (job.error) std::rethrow_exception(job.error);
}

StorageStats GroupCommitWriter::stats() const {
    std::lock_guard lock(mutex_);
    StorageStats s = stats_;
    s.queued = queue_.size();
    return s;
}

void GroupCommitWriter::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    {
        std::lock_guard lock(doneMutex_);
        writerDone_ = true;
    }
    finishedWake_.notify_one();
    if (waker_.joinable()) waker_.join();
}

bool GroupCommitWriter::stopped() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

void GroupCommitWriter::loop() {
    std::deque<Job*> batch;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty() && stopping_) break;
            const std::size_t n = std::min(queue_.size(), maxBatch_);
            batch.assign(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
            queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
        }
        runBatch(batch);
        batch.clear();
    }
}

void GroupCommitWriter::runBatch(std::deque<Job*>& batch) {
    std::exception_ptr batchError;
    try {
        session_.begin();
    } catch (...) {
        batchError = std::current_exception();
    }
    // What the batch's writes changed in memory, undone with them when they roll back.
    std::vector<std::function<void()>> batchUndo, jobUndo;
    std::vector<std::function<void()>> batchCommitted, jobCommitted;  // run once the batch is committed
    auto undo = [](std::vector<std::function<void()>>& log) {
        for (auto it = log.rbegin(); it != log.rend(); ++it) (*it)();
        log.clear();
    };
    if (!batchError) {
        StoreTx& tx = session_.tx();
        tx.collectUndo(&jobUndo);
        tx.collectCommitted(&jobCommitted);
        for (Job* job : batch) {
            try {
                session_.savepoint();
                const auto began = std::chrono::steady_clock::now();
                (*job->fn)(tx);
                // Every other request waits meanwhile: a long one is a fault to find.
                if (const auto held = std::chrono::steady_clock::now() - began; held > kLongWrite) {
                    Log::warning("storage: one request held the writer for " +
                                 std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(held).count()) +
                                 " ms");
                }
                session_.release();
                for (auto& u : jobUndo) batchUndo.push_back(std::move(u));
                jobUndo.clear();
                for (auto& c : jobCommitted) batchCommitted.push_back(std::move(c));
                jobCommitted.clear();
            } catch (...) {
                job->error = std::current_exception();
                undo(jobUndo);
                jobCommitted.clear();
                try {
                    session_.rollbackToSavepoint();
                } catch (...) {
                    // The transaction itself is broken: everything in it is lost.
                    batchError = std::current_exception();
                    break;
                }
            }
        }
        if (!batchError) {
            try {
                session_.commit();
            } catch (...) {
                batchError = std::current_exception();
            }
        }
        tx.collectUndo(nullptr);
        tx.collectCommitted(nullptr);
        jobCommitted.clear();
        if (batchError) {
            try {
                session_.rollback();
            } catch (...) {
            }
            undo(jobUndo);
            undo(batchUndo);
            Log::error("storage: a write batch failed and was rolled back");
        } else {
            for (auto& c : batchCommitted) c();
        }
    }
    if (!batchError) {
        std::lock_guard lock(mutex_);
        ++stats_.commits;
        stats_.writes += batch.size();
    }
    {
        std::lock_guard lock(doneMutex_);
        for (Job* job : batch) {
            if (batchError) job->error = batchError;
            finished_.push_back(job);
        }
    }
    finishedWake_.notify_one();
}

void GroupCommitWriter::wakeLoop() {
    std::vector<Job*> jobs;
    std::unique_lock lock(doneMutex_);
    for (;;) {
        finishedWake_.wait(lock, [&] { return writerDone_ || !finished_.empty(); });
        if (finished_.empty()) break;  // the writer has stopped and every caller is told
        jobs.swap(finished_);
        for (Job* job : jobs) {
            // Told under the lock: the caller cannot return (and free its job) before the wake is sent.
            job->done = true;
            job->woken.notify_one();
            lock.unlock();
            lock.lock();
        }
        jobs.clear();
    }
}

}  // namespace zorvex::server
