#pragma once
// The single writer thread every backend shares: it takes the queued request functions, runs each
// under a savepoint of one transaction, commits them together and only then lets their callers
// return. A backend supplies the transaction control of its writer connection.
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "server/storage/storage.h"

namespace zorvex::server {

// The writer connection's transaction control, used only on the writer thread.
class WriterSession {
public:
    virtual ~WriterSession() = default;
    virtual void begin() = 0;
    virtual void savepoint() = 0;
    virtual void release() = 0;
    virtual void rollbackToSavepoint() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual StoreTx& tx() = 0;
};

class GroupCommitWriter {
public:
    GroupCommitWriter(WriterSession& session, int maxBatch);
    ~GroupCommitWriter();
    GroupCommitWriter(const GroupCommitWriter&) = delete;
    GroupCommitWriter& operator=(const GroupCommitWriter&) = delete;

    // Runs `fn` in the next batch and returns once that batch is committed; rethrows the
    // function's own failure, or the batch's.
    void write(const std::function<void(StoreTx&)>& fn);
    StorageStats stats() const;
    // Finishes what is queued and stops the thread. Later writes throw.
    void stop();
    bool stopped() const;

private:
    struct Job {
        const std::function<void(StoreTx&)>* fn;
        std::exception_ptr error;
        bool done = false;
    };
    void loop();
    void runBatch(std::deque<Job*>& batch);

    WriterSession& session_;
    const std::size_t maxBatch_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;   // the writer: work arrived or stop
    std::condition_variable done_;   // the callers: a batch finished (one wake for all of it)
    std::deque<Job*> queue_;
    bool stopping_ = false;
    StorageStats stats_;
    std::thread thread_;
};

// Read connections, each lent to one caller at a time.
template <class Connection>
class ReaderPool {
public:
    void add(std::unique_ptr<Connection> c) {
        std::lock_guard lock(mutex_);
        free_.push_back(c.get());
        all_.push_back(std::move(c));
    }

    // Waits for a free connection and runs fn(connection) on it.
    template <class Fn>
    void with(Fn&& fn) {
        Connection* c = nullptr;
        {
            std::unique_lock lock(mutex_);
            returned_.wait(lock, [&] { return !free_.empty() || closed_; });
            if (closed_) throw StorageError("storage is closed");
            c = free_.back();
            free_.pop_back();
        }
        struct GiveBack {
            ReaderPool* pool;
            Connection* c;
            ~GiveBack() {
                {
                    std::lock_guard lock(pool->mutex_);
                    pool->free_.push_back(c);
                }
                pool->returned_.notify_all();
            }
        } giveBack{this, c};
        fn(*c);
    }

    // Refuses new callers, waits until every connection is back, closes them all.
    void close() {
        std::unique_lock lock(mutex_);
        closed_ = true;
        returned_.notify_all();
        returned_.wait(lock, [&] { return free_.size() == all_.size(); });
        free_.clear();
        all_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<Connection>> all_;
    std::vector<Connection*> free_;
    bool closed_ = false;
};

}  // namespace zorvex::server
