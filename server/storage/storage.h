#pragma once
// The server's storage: an executor of parameterised SQL inside transactions, and the scheduler
// that runs them. Every state change of a request runs as one function inside the write
// transaction; a writer thread commits the functions of many requests together (group
// commit) and only then lets their callers answer, so an answered change is durable. Reads run
// on separate read connections and never wait for the writer.
//
// SQL text is always a constant of the code; every outside value travels as a bound parameter.
//
// Several servers may write to one PostgreSQL database at once. A write that changes a row from
// what it read of it reads that row with a SELECT ending in " FOR UPDATE": the row is then locked
// until the commit, so another server's write of it waits and reads the result (on SQLite the
// one write transaction holds the whole database anyway, and the clause is dropped).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zorvex::server {

using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

struct SqlRow {
    std::vector<SqlValue> cols;
    bool isNull(std::size_t i) const { return std::holds_alternative<std::nullptr_t>(cols.at(i)); }
    std::int64_t i64(std::size_t i) const;       // integer (a real is truncated, null/text give 0)
    double real(std::size_t i) const;
    std::string text(std::size_t i) const;       // text (numbers in decimal, null gives "")
};

struct StorageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The database could not take the change just now: its connection was lost, or another server
// held a row it needed (a deadlock, a serialization failure). The request may simply be sent
// again ("try again"): every action answers a repeated request again without a second effect.
struct StorageBusy : StorageError {
    using StorageError::StorageError;
};

// The order in which a batch runs its writes, so that every transaction takes its rows in one
// order. A request's writes lock its player's row first (requireUser) and then only that
// player's rows, and a transaction holds its locks to the commit: two batches (on two servers,
// or two writer connections) that hold the same players in opposite arrival order would wait
// for each other until the database broke the deadlock. Sorted by this key, every batch takes
// its players' rows in ascending key order and none waits on a row it could be holding up.
//
// The key is set for the writes a thread starts while a WriteOrder lives (the router sets it
// from the request's user key); writes without one (sign-ups, the periodic work) sort first.
// Writes of equal key keep their arrival order.
// Thrown by StoreTx::needOwnTransaction; only the writer catches it.
class NeedsOwnTransaction : public std::exception {
public:
    const char* what() const noexcept override { return "the write needs a transaction of its own"; }
};

class WriteOrder {
public:
    explicit WriteOrder(std::string_view userKey);
    explicit WriteOrder(std::uint64_t order);  // a key made elsewhere (0: none)
    ~WriteOrder();
    WriteOrder(const WriteOrder&) = delete;
    WriteOrder& operator=(const WriteOrder&) = delete;
    // The current thread's key (0: none).
    static std::uint64_t current();

private:
    std::uint64_t previous_;
};

// One open transaction (or read snapshot).
class StoreTx {
public:
    virtual ~StoreTx() = default;
    // Runs one statement; returns its rows.
    virtual std::vector<SqlRow> query(std::string_view sql, const std::vector<SqlValue>& params = {}) = 0;
    // Runs one statement that returns no rows; returns the number of rows changed.
    virtual std::int64_t exec(std::string_view sql, const std::vector<SqlValue>& params = {}) = 0;
    virtual std::int64_t lastInsertId() = 0;
    virtual bool readOnly() const = 0;

    // Conveniences over query().
    std::optional<SqlRow> one(std::string_view sql, const std::vector<SqlValue>& params = {});
    std::int64_t scalar(std::string_view sql, const std::vector<SqlValue>& params = {}, std::int64_t fallback = 0);

    // Inside a write: `undo` runs (on its writer thread) when this write's changes are rolled
    // back, by its own refusal or its batch's failure; for state kept in memory in step with the
    // database. Ignored in a read.
    void onRollback(std::function<void()> undo) {
        if (undo_) undo_->push_back(std::move(undo));
    }
    // Inside a write: `done` runs (on the writer thread) once this write's batch is committed,
    // before its callers are woken; for memory that may only forget what the database no longer
    // holds after the commit (a replaced key). Ignored in a read.
    void onCommit(std::function<void()> done) {
        if (committed_) committed_->push_back(std::move(done));
    }
    // The writer's: where onRollback() and onCommit() collect (null: nowhere).
    void collectUndo(std::vector<std::function<void()>>* log) { undo_ = log; }
    void collectCommitted(std::vector<std::function<void()>>* log) { committed_ = log; }

    // Inside a write that is about to lock several players' rows: they must be the first rows its
    // transaction locks, or a batch could take them in another order than a batch elsewhere. In a
    // transaction that other writes share (on a database with row locks), this throws
    // NeedsOwnTransaction before the write has locked anything: the writer drops what it did and
    // runs it again in a transaction of its own right after the batch. A write calls it before
    // anything it cannot simply do twice.
    void needOwnTransaction() const;
    // Whether other writes share this transaction (set by the writer; false in a read).
    bool shared() const { return shared_; }
    void setShared(bool shared) { shared_ = shared; }

private:
    bool shared_ = false;
    std::vector<std::function<void()>>* undo_ = nullptr;
    std::vector<std::function<void()>>* committed_ = nullptr;
};

struct StorageOptions {
    std::string path;               // database file; ":memory:" is refused (readers need the file)
    int readConnections = 4;
    bool synchronousFull = true;    // fsync every commit (durable against power loss, not only crashes)
    int maxBatch = 256;             // most request functions in one commit
    // PostgreSQL: connections that each commit batches of their own, so one batch runs while
    // another waits for its flush (SQLite has one writer whatever this says).
    int writerConnections = 4;
    // Tables of other modules, each with its own append-only migrations, applied after the core
    // ones; a module's version is kept in meta under "schema.<name>".
    struct ModuleSchema {
        std::string name;
        std::vector<std::string_view> migrations;
    };
    std::vector<ModuleSchema> modules;
};

struct StorageStats {
    std::uint64_t commits = 0;
    std::uint64_t writes = 0;       // request functions committed
    std::uint64_t queued = 0;       // request functions waiting for the writer right now
};

class Storage {
public:
    virtual ~Storage() = default;
    // Runs `fn` inside the write transaction and returns once its change is committed. An
    // exception from `fn` undoes only that function's changes and is rethrown here.
    virtual void write(const std::function<void(StoreTx&)>& fn) = 0;
    // Runs `fn` on a read connection inside one snapshot.
    virtual void read(const std::function<void(StoreTx&)>& fn) = 0;
    virtual int schemaVersion() = 0;
    virtual StorageStats stats() const = 0;
    // Finishes queued writes and closes every connection.
    virtual void close() = 0;
};

// Schema migrations: script i brings the schema from version i to i + 1. Append only.
const std::vector<std::string_view>& schemaMigrations();

// Opens (creating when missing) the SQLite database, applies pending migrations, starts the
// writer thread. Throws StorageError.
std::unique_ptr<Storage> openSqliteStorage(const StorageOptions& options);

// Connects to PostgreSQL (a libpq connection string or postgresql:// URI), applies pending
// migrations, starts the writer thread. Throws StorageError.
std::unique_ptr<Storage> openPostgresStorage(const std::string& conninfo, const StorageOptions& options);

// The backend a `database` setting names: "postgresql://..." (or "postgres://...") is PostgreSQL;
// "sqlite:PATH", or a bare PATH, is that SQLite file (options.path is set from it).
std::unique_ptr<Storage> openStorage(const std::string& database, StorageOptions options);
bool isPostgresDatabase(std::string_view database);

}  // namespace zorvex::server
