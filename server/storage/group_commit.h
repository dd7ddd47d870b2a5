#pragma once
// The writer every backend shares: a writer thread takes the queued request functions, runs each
// under a savepoint of one transaction, commits them together and only then lets their callers
// return. A backend supplies the transaction control of its writer connection (or connections).
//
// Waking a batch's callers costs a system call each (tens of them a batch): a second thread does
// it, so a writer goes on to its next batch at once and wakes only the callers that are done.
#include <atomic>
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

// A writer connection's transaction control, used only on its writer thread.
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
    // Whether writes on other connections (or servers) can hold rows this one waits for. SQLite
    // has one writer for the whole database: there nothing needs a transaction of its own.
    virtual bool rowLocks() const { return true; }
};

// One writer thread per session, all taking batches from one queue: with one session a batch
// waits for the commit before the next is taken; with several (PostgreSQL's writer connections),
// the next batch is run on another connection while one commits. Row locks keep one player's
// writes in order across them, as across servers.
class GroupCommitWriter {
public:
    GroupCommitWriter(WriterSession& session, int maxBatch);
    GroupCommitWriter(std::vector<WriterSession*> sessions, int maxBatch);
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
        std::uint64_t order;  // WriteOrder of the caller
        std::exception_ptr error;
        bool alone = false;               // to run again in a transaction of its own
        bool done = false;                // under doneMutex_
        std::condition_variable woken;    // with doneMutex_
    };
    void loop(WriterSession& session);
    // Runs and commits the batch; returns the jobs that asked for a transaction of their own.
    std::vector<Job*> runBatch(WriterSession& session, std::deque<Job*>& batch);
    void wakeLoop();

    std::vector<WriterSession*> sessions_;
    const std::size_t maxBatch_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;   // the writer: work arrived or stop
    std::deque<Job*> queue_;
    bool stopping_ = false;
    StorageStats stats_;
    // Batches the writers have finished, for the waker to tell their callers.
    std::mutex doneMutex_;
    std::condition_variable finishedWake_;
    std::vector<Job*> finished_;
    bool writerDone_ = false;
    std::vector<std::thread> threads_;
    std::thread waker_;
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

// What both backends share: the writer connection with its session and group-commit writer, and
// the pool of read connections. A backend's constructor opens writer_, migrates, adds its
// readers and calls startWriter(); its destructor calls close().
template <class Connection, class Session>
class BatchedStorage : public Storage {
public:
    void write(const std::function<void(StoreTx&)>& fn) override {
        if (!group_) throw StorageError("storage is closed");
        group_->write(fn);
    }
    void read(const std::function<void(StoreTx&)>& fn) override {
        readers_.with([&](Connection& c) { readOn(c, fn); });
    }
    int schemaVersion() override { return version_; }
    StorageStats stats() const override { return group_ ? group_->stats() : StorageStats{}; }
    void close() override {
        if (!group_ || group_->stopped()) return;
        group_->stop();  // writes queued now still commit; later ones are refused
        readers_.close();
        sessions_.clear();
        moreWriters_.clear();
        writer_.reset();
    }

protected:
    // One writer thread on writer_, and one more on each of moreWriters_.
    void startWriter(int maxBatch) {
        std::vector<WriterSession*> sessions;
        sessions_.push_back(std::make_unique<Session>(*writer_));
        for (auto& c : moreWriters_) sessions_.push_back(std::make_unique<Session>(*c));
        for (auto& s : sessions_) sessions.push_back(s.get());
        group_ = std::make_unique<GroupCommitWriter>(std::move(sessions), maxBatch);
    }
    // Runs fn inside one read snapshot of c.
    virtual void readOn(Connection& c, const std::function<void(StoreTx&)>& fn) = 0;

    std::unique_ptr<Connection> writer_;
    std::vector<std::unique_ptr<Connection>> moreWriters_;  // further writer connections (PostgreSQL)
    ReaderPool<Connection> readers_;
    std::atomic<int> version_{0};

private:
    std::vector<std::unique_ptr<Session>> sessions_;
    std::unique_ptr<GroupCommitWriter> group_;
};

}  // namespace zorvex::server
