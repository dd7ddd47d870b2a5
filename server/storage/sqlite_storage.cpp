/*
 * Keeps the server's data in one SQLite file, with a single connection for writes and a pool of
 * query-only connections for reads. On opening, the writer connection brings the schema up to date
 * before the readers are opened and the shared group-commit writer is started. A read runs its
 * callback inside a transaction on a reader; writes go through a session whose savepoints let one
 * request be undone inside a larger transaction. Both paths hand out the same transaction type,
 * which takes its prepared statements from its connection's cache and turns SQLite's result codes
 * into storage exceptions.
 */
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <unordered_map>

#include "platform/log.h"
#include "server/storage/group_commit.h"
#include "server/storage/storage.h"

namespace zorvex::server {

namespace {

// One SQLite connection with its cache of prepared statements. Used by one thread at a time.
class Connection {
public:
    Connection(const std::string& path, bool writer, bool synchronousFull) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            // A failed open usually still yields a handle, which carries the message and has to be
            // closed; it is null only when SQLite could not allocate it.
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
        // SQLite keeps this setting per connection and has it off by default; without it the
        // REFERENCES clauses of the schema are not enforced.
        execScript("PRAGMA foreign_keys=ON;");
        // A 64 MiB page cache and reads through a memory map of the file (SQLite's defaults are
        // 2 MB and none): a request's pages are found in memory instead of read each time.
        execScript("PRAGMA cache_size=-65536;");
        // The map limit is 256 MiB (256 * 1024 * 1024). The page cache belongs to one connection:
        // a writer and four readers may hold up to 5 * 64 = 320 MiB.
        execScript("PRAGMA mmap_size=268435456;");
    }
    ~Connection() {
        // Statements go first: sqlite3_close refuses to close a connection that still has
        // unfinalized ones.
        for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* db() const { return db_; }

    // Runs all statements of a script and stops at the first error. What ran before the error
    // stays in effect unless the caller has a transaction open and rolls it back.
    void execScript(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : sqlite3_errmsg(db_);
            sqlite3_free(err);
            throw StorageError(msg);
        }
    }

    // A statement without parameters or rows (transaction control), prepared once.
    void run(std::string_view sql) {
        sqlite3_stmt* stmt = prepare(sql);
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE) throw StorageError(std::string("SQL error: ") + sqlite3_errmsg(db_));
    }

    // Returns a statement owned by the cache, so callers reset it but never finalize it. Pass a
    // single statement; scripts belong in execScript. The cache key is the text as given, while
    // the compiled text loses a trailing lock clause: "SELECT x FROM t FOR UPDATE" is compiled as
    // "SELECT x FROM t". The clause is matched exactly, in capitals and at the very end.
    sqlite3_stmt* prepare(std::string_view sql) {
        std::string key(sql);
        auto it = cache_.find(key);
        if (it != cache_.end()) return it->second;
        // A write's row lock: SQLite's one write transaction holds the whole database already.
        // (so a lock that skips rows other writes hold never skips one here).
        for (std::string_view lock : {std::string_view(" FOR UPDATE SKIP LOCKED"), std::string_view(" FOR UPDATE")}) {
            if (sql.size() > lock.size() && sql.substr(sql.size() - lock.size()) == lock) {
                sql.remove_suffix(lock.size());
                break;
            }
        }
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                               &tail) != SQLITE_OK) {
            throw StorageError(std::string("SQL error: ") + sqlite3_errmsg(db_));
        }
        // SQLite reports success with a null statement when the text holds only blanks or
        // comments.
        if (stmt == nullptr) throw StorageError("empty SQL statement");
        cache_.emplace(std::move(key), stmt);
        return stmt;
    }

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

// Runs statements inside a transaction that its user begins and ends; it does neither itself. It
// refers to the connection and must not outlive it.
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
                    // Text and blobs both arrive here and are copied by length, so embedded zero
                    // bytes survive. A zero-length blob comes back as a null pointer, hence the
                    // empty fallback.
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

    // Steps past any rows, such as those of a RETURNING clause, and drops them. The result is
    // SQLite's count for the latest INSERT, UPDATE or DELETE on the connection, so after another
    // kind of statement it still shows the earlier count.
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

    // The value belongs to the connection, so read it before the next insert replaces it.
    std::int64_t lastInsertId() override { return sqlite3_last_insert_rowid(c_.db()); }
    bool readOnly() const override { return readOnly_; }

private:
    sqlite3_stmt* bind(std::string_view sql, const std::vector<SqlValue>& params) {
        sqlite3_stmt* stmt = c_.prepare(sql);
        // Checked before anything is bound, so the cached statement needs no cleanup on this path.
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
                // SQLITE_TRANSIENT makes SQLite copy the bytes, so params may go away before the
                // statement is stepped. Strings are bound as text even for a BLOB column, and
                // SQLite never treats a text value as equal to a blob.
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
    // Message and code are read before the reset, which may change them. The low byte of an
    // extended code is its primary code: a unique violation, 2067, gives 2067 & 0xff = 19,
    // SQLITE_CONSTRAINT. Busy and locked get their own exception type, so that a caller can tell
    // them from other errors.
    [[noreturn]] void fail(sqlite3_stmt* stmt) {
        std::string msg = sqlite3_errmsg(c_.db());
        const int code = sqlite3_extended_errcode(c_.db());
        done(stmt);
        if ((code & 0xff) == SQLITE_CONSTRAINT) throw StorageError("constraint: " + msg);
        if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED) throw StorageBusy("database busy: " + msg);
        throw StorageError("SQL error: " + msg);
    }

    Connection& c_;
    bool readOnly_;
};

// The writer connection's transaction control for the shared group-commit writer.
class SqliteWriterSession final : public WriterSession {
public:
    explicit SqliteWriterSession(Connection& c) : c_(c), tx_(c, false) {}
    // IMMEDIATE takes the write lock at the start, so a wait for another writer happens here and
    // not at the first write in the middle of the batch.
    void begin() override { c_.run("BEGIN IMMEDIATE"); }
    void savepoint() override { c_.run("SAVEPOINT request"); }
    void release() override { c_.run("RELEASE request"); }
    // ROLLBACK TO undoes the changes but leaves the savepoint open; the RELEASE removes it, so
    // that savepoints of the same name do not pile up in the transaction.
    void rollbackToSavepoint() override {
        c_.run("ROLLBACK TO request");
        c_.run("RELEASE request");
    }
    void commit() override { c_.run("COMMIT"); }
    void rollback() override { c_.run("ROLLBACK"); }
    StoreTx& tx() override { return tx_; }
    // Agrees with Connection::prepare, which drops the FOR UPDATE clauses.
    bool rowLocks() const override { return false; }

private:
    Connection& c_;
    SqliteTx tx_;
};

class SqliteStorage final : public BatchedStorage<Connection, SqliteWriterSession> {
public:
    explicit SqliteStorage(const StorageOptions& o) : options_(o) {
        // Each connection opens the path for itself. With an empty or ":memory:" path each would
        // get a private database, and readers would never see what the writer stored.
        if (o.path.empty() || o.path == ":memory:" || o.path.rfind("file:", 0) == 0) {
            throw StorageError("a database file path is required");
        }
        writer_ = std::make_unique<Connection>(o.path, true, o.synchronousFull);
        migrate();
        for (int i = 0; i < std::max(1, o.readConnections); ++i) {
            readers_.add(std::make_unique<Connection>(o.path, false, o.synchronousFull));
        }
        // Started last, because the migrations use the writer connection on the constructing
        // thread.
        startWriter(o.maxBatch);
    }
    // Closing here, not in a base destructor, means readOn still resolves to this class while
    // close() runs.
    ~SqliteStorage() override { close(); }

private:
    // In WAL mode the first query fixes a snapshot, and later queries in fn see that same state
    // whatever is committed meanwhile. The rollback on an exception leaves the connection out of a
    // transaction, so its next BEGIN works. The StoreTx is valid only during the call.
    void readOn(Connection& c, const std::function<void(StoreTx&)>& fn) override {
        c.run("BEGIN");
        try {
            SqliteTx tx(c, true);
            fn(tx);
        } catch (...) {
            c.run("ROLLBACK");
            throw;
        }
        c.run("COMMIT");
    }

    // A new file has version 0 and runs every entry. With six entries and a stored version of 4,
    // indexes 4 and 5 run and store versions 5 and 6. The version is set inside the entry's
    // transaction, so a failure undoes both and the next start tries that entry again.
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
        // Modules come after the main entries because their versions are kept in the meta table,
        // which the first entry creates.
        for (const auto& module : options_.modules) migrateModule(module);
    }

    // Works like migrate(), but counts the module's entries in its own meta row; no row means 0.
    // The module's name is part of the key, so renaming a module would run its entries again from
    // the first.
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

    StorageOptions options_;
};

}  // namespace

// Returns with the schema current and the writer started, or throws if opening or migrating fails.
std::unique_ptr<Storage> openSqliteStorage(const StorageOptions& options) {
    return std::make_unique<SqliteStorage>(options);
}

}  // namespace zorvex::server
