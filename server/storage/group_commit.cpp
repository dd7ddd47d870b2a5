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
    : GroupCommitWriter(std::vector<WriterSession*>{&session}, maxBatch) {}

GroupCommitWriter::GroupCommitWriter(std::vector<WriterSession*> sessions, int maxBatch)
    : sessions_(std::move(sessions)), maxBatch_(static_cast<std::size_t>(std::max(1, maxBatch))) {
    waker_ = std::thread([this] { wakeLoop(); });
    for (WriterSession* s : sessions_) threads_.emplace_back([this, s] { loop(*s); });
}

GroupCommitWriter::~GroupCommitWriter() { stop(); }

void GroupCommitWriter::write(const std::function<void(StoreTx&)>& fn) {
    Job job{&fn, WriteOrder::current(), {}, false, false, {}};
    {
        std::lock_guard lock(mutex_);
        if (stopping_) throw StorageError("storage is closed");
        queue_.push_back(&job);
        if (queue_.size() == 1) wake_.notify_one();  // a writer sleeps only on an empty queue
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
    for (auto& t : threads_) {
        if (t.joinable()) t.join();
    }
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

void GroupCommitWriter::loop(WriterSession& session) {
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
        // One lock order for every batch (see WriteOrder).
        std::stable_sort(batch.begin(), batch.end(), [](const Job* a, const Job* b) { return a->order < b->order; });
        const std::vector<Job*> alone = runBatch(session, batch);
        batch.clear();
        for (Job* job : alone) {
            std::deque<Job*> own{job};
            runBatch(session, own);
        }
    }
}

std::vector<GroupCommitWriter::Job*> GroupCommitWriter::runBatch(WriterSession& session, std::deque<Job*>& batch) {
    std::vector<Job*> alone;
    std::exception_ptr batchError;
    try {
        session.begin();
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
        StoreTx& tx = session.tx();
        tx.collectUndo(&jobUndo);
        tx.collectCommitted(&jobCommitted);
        tx.setShared(batch.size() > 1 && session.rowLocks());
        for (Job* job : batch) {
            try {
                session.savepoint();
                const auto began = std::chrono::steady_clock::now();
                (*job->fn)(tx);
                // Every other request waits meanwhile: a long one is a fault to find.
                if (const auto held = std::chrono::steady_clock::now() - began; held > kLongWrite) {
                    Log::warning("storage: one request held the writer for " +
                                 std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(held).count()) +
                                 " ms");
                }
                session.release();
                for (auto& u : jobUndo) batchUndo.push_back(std::move(u));
                jobUndo.clear();
                for (auto& c : jobCommitted) batchCommitted.push_back(std::move(c));
                jobCommitted.clear();
            } catch (...) {
                job->error = std::current_exception();
                if (tx.shared()) {
                    try {
                        std::rethrow_exception(job->error);
                    } catch (const NeedsOwnTransaction&) {
                        job->error = nullptr;
                        job->alone = true;
                    } catch (...) {
                    }
                }
                undo(jobUndo);
                jobCommitted.clear();
                try {
                    session.rollbackToSavepoint();
                } catch (...) {
                    // The transaction itself is broken: everything in it is lost.
                    batchError = std::current_exception();
                    break;
                }
            }
        }
        if (!batchError) {
            try {
                session.commit();
            } catch (...) {
                batchError = std::current_exception();
            }
        }
        tx.collectUndo(nullptr);
        tx.collectCommitted(nullptr);
        tx.setShared(false);
        jobCommitted.clear();
        if (batchError) {
            // Undone while the batch still holds its rows: a batch on another writer connection
            // waiting for one of them changes it in memory only after this.
            undo(jobUndo);
            undo(batchUndo);
            try {
                session.rollback();
            } catch (...) {
            }
            Log::error("storage: a write batch failed and was rolled back");
        } else {
            for (auto& c : batchCommitted) c();
        }
    }
    // What asked for a transaction of its own did nothing here, whatever became of the batch.
    for (Job* job : batch) {
        if (job->alone) alone.push_back(job);
    }
    if (!batchError) {
        std::lock_guard lock(mutex_);
        ++stats_.commits;
        stats_.writes += batch.size() - alone.size();
    }
    {
        std::lock_guard lock(doneMutex_);
        for (Job* job : batch) {
            if (job->alone) continue;
            if (batchError) job->error = batchError;
            finished_.push_back(job);
        }
    }
    if (alone.size() < batch.size()) finishedWake_.notify_one();
    for (Job* job : alone) job->alone = false;
    return alone;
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
