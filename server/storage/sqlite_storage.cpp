#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/log.h"
#include "server/storage/storage.h"

namespace zorvex::server {

std::int64_t SqlRow::i64(std::size_t i) const {
    const SqlValue& v = cols.at(i);
    if (auto p = std::get_if<std::int64_t>(&v)) return *p;
    if (auto p = std::get_if<double>(&v)) return static_cast<std::int64_t>(*p);
    return 0;
}

double SqlRow::real(std::size_t i) const {
    const SqlValue& v = cols.at(i);
    if (auto p = std::get_if<double>(&v)) return *p;
    if (auto p = std::get_if<std::int64_t>(&v)) return static_cast<double>(*p);
    return 0;
}

std::string SqlRow::text(std::size_t i) const {
    const SqlValue& v = cols.at(i);
    if (auto p = std::get_if<std::string>(&v)) return *p;
    if (auto p = std::get_if<std::int64_t>(&v)) return std::to_string(*p);
    if (auto p = std::get_if<double>(&v)) return std::to_string(*p);
    return {};
}

std::optional<SqlRow> StoreTx::one(std::string_view sql, const std::vector<SqlValue>& params) {
    auto rows = query(sql, params);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

std::int64_t StoreTx::scalar(std::string_view sql, const std::vector<SqlValue>& params, std::int64_t fallback) {
    auto row = one(sql, params);
    if (!row || row->cols.empty() || row->isNull(0)) return fallback;
    return row->i64(0);
}

namespace {

// A request that holds the single writer longer than this stalls every other: it is logged.
constexpr auto kLongWrite = std::chrono::milliseconds(20);

// One SQLite connection with its cache of prepared statements. Used by one thread at a time.
class Connection {
public:
    Connection(const std::string& path, bool writer, bool synchronousFull) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw StorageError("cannot open database: " + msg);
        }
        sqlite3_busy_timeout(db_, 10000);
        sqlite3_extended_result_codes(db_, 1);
        if (writer) {
            execScript("PRAGMA journal_mode=WAL;");
            execScript(synchronousFull ? "PRAGMA synchronous=FULL;" : "PRAGMA synchronous=NORMAL;");
        } else {
            execScript("PRAGMA query_only=ON;");
        }
        execScript("PRAGMA foreign_keys=ON;");
    }
    ~Connection() {
        for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* db() const { return db_; }

    void execScript(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : sqlite3_errmsg(db_);
            sqlite3_free(err);
            throw StorageError(msg);
        }
    }

    sqlite3_stmt* prepare(std::string_view sql) {
        std::string key(sql);
        auto it = cache_.find(key);
        if (it != cache_.end()) return it->second;
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v3(db_, key.c_str(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                               &tail) != SQLITE_OK) {
            throw StorageError(std::string("SQL error: ") + sqlite3_errmsg(db_));
        }
        if (stmt == nullptr) throw StorageError("empty SQL statement");
        cache_.emplace(std::move(key), stmt);
        return stmt;
    }

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

class SqliteTx final : public StoreTx {
public:
    SqliteTx(Connection& c, bool readOnly) : c_(c), readOnly_(readOnly) {}

    std::vector<SqlRow> query(std::string_view sql, const std::vector<SqlValue>& params) override {
        sqlite3_stmt* stmt = bind(sql, params);
        std::vector<SqlRow> rows;
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) fail(stmt);
            SqlRow row;
            const int n = sqlite3_column_count(stmt);
            row.cols.reserve(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                switch (sqlite3_column_type(stmt, i)) {
                    case SQLITE_INTEGER: row.cols.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt, i))); break;
                    case SQLITE_FLOAT: row.cols.emplace_back(sqlite3_column_double(stmt, i)); break;
                    case SQLITE_NULL: row.cols.emplace_back(nullptr); break;
                    default: {
                        const auto* p = reinterpret_cast<const char*>(sqlite3_column_blob(stmt, i));
                        const int len = sqlite3_column_bytes(stmt, i);
                        row.cols.emplace_back(std::string(p ? p : "", static_cast<std::size_t>(len)));
                    }
                }
            }
            rows.push_back(std::move(row));
        }
        done(stmt);
        return rows;
    }

    std::int64_t exec(std::string_view sql, const std::vector<SqlValue>& params) override {
        if (readOnly_) throw StorageError("write on a read connection");
        sqlite3_stmt* stmt = bind(sql, params);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) fail(stmt);
        done(stmt);
        return sqlite3_changes64(c_.db());
    }

    std::int64_t lastInsertId() override { return sqlite3_last_insert_rowid(c_.db()); }
    bool readOnly() const override { return readOnly_; }

private:
    sqlite3_stmt* bind(std::string_view sql, const std::vector<SqlValue>& params) {
        sqlite3_stmt* stmt = c_.prepare(sql);
        if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(stmt)) {
            throw StorageError("SQL parameter count mismatch");
        }
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int idx = static_cast<int>(i) + 1;
            const SqlValue& v = params[i];
            int rc = SQLITE_OK;
            if (std::holds_alternative<std::nullptr_t>(v)) rc = sqlite3_bind_null(stmt, idx);
            else if (auto p = std::get_if<std::int64_t>(&v)) rc = sqlite3_bind_int64(stmt, idx, *p);
            else if (auto d = std::get_if<double>(&v)) rc = sqlite3_bind_double(stmt, idx, *d);
            else {
                const auto& s = std::get<std::string>(v);
                rc = sqlite3_bind_text64(stmt, idx, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            }
            if (rc != SQLITE_OK) {
                sqlite3_reset(stmt);
                sqlite3_clear_bindings(stmt);
                throw StorageError(std::string("SQL bind error: ") + sqlite3_errmsg(c_.db()));
            }
        }
        return stmt;
    }
    static void done(sqlite3_stmt* stmt) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    [[noreturn]] void fail(sqlite3_stmt* stmt) {
        std::string msg = sqlite3_errmsg(c_.db());
        const int code = sqlite3_extended_errcode(c_.db());
        done(stmt);
        if ((code & 0xff) == SQLITE_CONSTRAINT) throw StorageError("constraint: " + msg);
        throw StorageError("SQL error: " + msg);
    }

    Connection& c_;
    bool readOnly_;
};

class SqliteStorage final : public Storage {
public:
    explicit SqliteStorage(const StorageOptions& o) : options_(o) {
        if (o.path.empty() || o.path == ":memory:" || o.path.rfind("file:", 0) == 0) {
            throw StorageError("a database file path is required");
        }
        writer_ = std::make_unique<Connection>(o.path, true, o.synchronousFull);
        migrate();
        for (int i = 0; i < std::max(1, o.readConnections); ++i) {
            readers_.push_back(std::make_unique<Connection>(o.path, false, o.synchronousFull));
            freeReaders_.push_back(readers_.back().get());
        }
        thread_ = std::thread([this] { writerLoop(); });
    }
    ~SqliteStorage() override { close(); }

    void write(const std::function<void(StoreTx&)>& fn) override {
        Job job{&fn, {}, {}};
        std::future<void> done = job.promise.get_future();
        {
            std::lock_guard lock(mutex_);
            if (stopping_) throw StorageError("storage is closed");
            queue_.push_back(&job);
        }
        wake_.notify_one();
        done.get();  // rethrows the function's or the commit's failure
    }

    void read(const std::function<void(StoreTx&)>& fn) override {
        Connection* c = nullptr;
        {
            std::unique_lock lock(readerMutex_);
            readerFree_.wait(lock, [&] { return !freeReaders_.empty() || closed_; });
            if (closed_) throw StorageError("storage is closed");
            c = freeReaders_.back();
            freeReaders_.pop_back();
        }
        struct Return {
            SqliteStorage* s;
            Connection* c;
            ~Return() {
                {
                    std::lock_guard lock(s->readerMutex_);
                    s->freeReaders_.push_back(c);
                }
                s->readerFree_.notify_one();
            }
        } giveBack{this, c};
        c->execScript("BEGIN");
        try {
            SqliteTx tx(*c, true);
            fn(tx);
        } catch (...) {
            c->execScript("ROLLBACK");
            throw;
        }
        c->execScript("COMMIT");
    }

    int schemaVersion() override {
        std::lock_guard lock(versionMutex_);
        return version_;
    }

    StorageStats stats() const override {
        std::lock_guard lock(mutex_);
        StorageStats s = stats_;
        s.queued = queue_.size();
        return s;
    }

    void close() override {
        {
            std::lock_guard lock(mutex_);
            if (stopping_ && !thread_.joinable()) return;
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        {
            std::unique_lock lock(readerMutex_);
            closed_ = true;
            readerFree_.notify_all();
            // Wait until every reader is back before closing the connections.
            readerFree_.wait(lock, [&] { return freeReaders_.size() == readers_.size(); });
        }
        readers_.clear();
        writer_.reset();
    }

private:
    struct Job {
        const std::function<void(StoreTx&)>* fn;
        std::promise<void> promise;
        std::exception_ptr error;
    };

    void migrate() {
        SqliteTx tx(*writer_, false);
        const int current = static_cast<int>(tx.scalar("PRAGMA user_version"));
        const auto& migrations = schemaMigrations();
        if (current > static_cast<int>(migrations.size())) {
            throw StorageError("the database was written by a newer server (schema " + std::to_string(current) + ")");
        }
        for (std::size_t v = static_cast<std::size_t>(current); v < migrations.size(); ++v) {
            writer_->execScript("BEGIN IMMEDIATE");
            try {
                const std::string script(migrations[v]);
                writer_->execScript(script.c_str());
                const std::string bump = "PRAGMA user_version=" + std::to_string(v + 1);
                writer_->execScript(bump.c_str());
                writer_->execScript("COMMIT");
            } catch (...) {
                writer_->execScript("ROLLBACK");
                throw;
            }
            Log::log("storage: schema migrated to version " + std::to_string(v + 1));
        }
        version_ = static_cast<int>(migrations.size());
        for (const auto& module : options_.modules) migrateModule(module);
    }

    void migrateModule(const StorageOptions::ModuleSchema& module) {
        const std::string key = "schema." + module.name;
        SqliteTx tx(*writer_, false);
        auto row = tx.one("SELECT value FROM meta WHERE key = ?", {key});
        const std::size_t current = row ? static_cast<std::size_t>(std::stoll(row->text(0))) : 0;
        if (current > module.migrations.size()) {
            throw StorageError("the " + module.name + " tables were written by a newer server");
        }
        for (std::size_t v = current; v < module.migrations.size(); ++v) {
            writer_->execScript("BEGIN IMMEDIATE");
            try {
                const std::string script(module.migrations[v]);
                writer_->execScript(script.c_str());
                tx.exec("INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                        {key, std::to_string(v + 1)});
                writer_->execScript("COMMIT");
            } catch (...) {
                writer_->execScript("ROLLBACK");
                throw;
            }
            Log::log("storage: " + module.name + " tables migrated to version " + std::to_string(v + 1));
        }
    }

    void writerLoop() {
        std::vector<Job*> batch;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (queue_.empty() && stopping_) break;
                const std::size_t n = std::min<std::size_t>(queue_.size(), static_cast<std::size_t>(std::max(1, options_.maxBatch)));
                batch.assign(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
                queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
            }
            runBatch(batch);
            batch.clear();
        }
    }

    void runBatch(std::vector<Job*>& batch) {
        std::exception_ptr batchError;
        try {
            writer_->execScript("BEGIN IMMEDIATE");
        } catch (...) {
            batchError = std::current_exception();
        }
        if (!batchError) {
            SqliteTx tx(*writer_, false);
            for (Job* job : batch) {
                try {
                    writer_->execScript("SAVEPOINT request");
                    const auto began = std::chrono::steady_clock::now();
                    (*job->fn)(tx);
                    // Every other request waits meanwhile: a long one is a fault to find.
                    if (const auto held = std::chrono::steady_clock::now() - began; held > kLongWrite) {
                        Log::warning("storage: one request held the writer for " +
                                     std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(held).count()) +
                                     " ms");
                    }
                    writer_->execScript("RELEASE request");
                } catch (...) {
                    job->error = std::current_exception();
                    try {
                        writer_->execScript("ROLLBACK TO request");
                        writer_->execScript("RELEASE request");
                    } catch (...) {
                        // The transaction itself is broken: everything in it is lost.
                        batchError = std::current_exception();
                        break;
                    }
                }
            }
            if (!batchError) {
                try {
                    writer_->execScript("COMMIT");
                } catch (...) {
                    batchError = std::current_exception();
                }
            }
            if (batchError) {
                try {
                    writer_->execScript("ROLLBACK");
                } catch (...) {
                }
                Log::error("storage: a write batch failed and was rolled back");
            }
        }
        {
            std::lock_guard lock(mutex_);
            if (!batchError) {
                ++stats_.commits;
                stats_.writes += batch.size();
            }
        }
        for (Job* job : batch) {
            if (batchError) job->promise.set_exception(batchError);
            else if (job->error) job->promise.set_exception(job->error);
            else job->promise.set_value();
        }
    }

    StorageOptions options_;
    std::unique_ptr<Connection> writer_;
    std::vector<std::unique_ptr<Connection>> readers_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job*> queue_;
    bool stopping_ = false;
    StorageStats stats_;
    std::thread thread_;

    std::mutex readerMutex_;
    std::condition_variable readerFree_;
    std::vector<Connection*> freeReaders_;
    bool closed_ = false;

    std::mutex versionMutex_;
    int version_ = 0;
};

}  // namespace

std::unique_ptr<Storage> openSqliteStorage(const StorageOptions& options) {
    return std::make_unique<SqliteStorage>(options);
}

}  // namespace zorvex::server
