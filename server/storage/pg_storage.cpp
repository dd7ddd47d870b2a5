// The PostgreSQL backend: the same interface, migrations and group commit as the SQLite one, over
// libpq. Statements are written in SQLite's dialect and turned into PostgreSQL's once each
// (pg_dialect.h); every one is prepared once per connection. A commit returns once PostgreSQL has
// flushed it (synchronous_commit as the server has it: on by default).
//
// The SQL used here beyond the server's own statements stays within what PostgreSQL-compatible
// distributed databases also run: no advisory locks, no LISTEN/NOTIFY; the migration lock is a
// row lock (SELECT ... FOR UPDATE).
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/log.h"
#include "server/storage/group_commit.h"
#include "server/storage/pg_dialect.h"
#include "server/storage/storage.h"

namespace zorvex::server {
namespace {

// Type oids of PostgreSQL's catalogue (pg_type.h), fixed across versions.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700;

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// One libpq connection with its prepared statements. Used by one thread at a time.
class PgConnection {
public:
    explicit PgConnection(const std::string& conninfo) : conninfo_(conninfo) { connect(); }
    ~PgConnection() {
        if (conn_) PQfinish(conn_);
    }
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Reconnects when the connection was lost (the server restarted, a network blip). Only between
    // transactions: inside one, a lost connection fails that transaction.
    void ensureConnected() {
        if (PQstatus(conn_) == CONNECTION_OK) return;
        Log::warning("storage: the database connection was lost; reconnecting");
        PQreset(conn_);
        prepared_.clear();
        if (PQstatus(conn_) != CONNECTION_OK) throw StorageBusy("database unavailable: " + error());
        setup();
    }

    // Opens a transaction. A connection found dead here (the server restarted, the connection was
    // cut while idle) is opened again and the BEGIN sent once more: nothing of the transaction
    // has run yet, so the retry cannot apply anything twice.
    void begin(const char* sql) {
        ensureConnected();
        try {
            control(sql);
        } catch (const StorageError&) {
            if (PQstatus(conn_) == CONNECTION_OK) throw;
            ensureConnected();
            control(sql);
        }
    }

    // Transaction control, prepared once like every other statement.
    void control(const char* sql) { run(sql, {}); }

    // Control statements (constants without parameters) sent ahead of the next statement in the
    // same round trip (libpq's pipeline mode); a failure of one is that statement's failure.
    void queueAhead(const char* sql) { ahead_.push_back(sql); }
    // Forgets what is queued ahead; returns how many statements that was.
    std::size_t dropAhead() {
        const std::size_t n = ahead_.size();
        ahead_.clear();
        return n;
    }
    bool aheadQueued() const { return !ahead_.empty(); }

    // An answered change must be durable: a database (or role) configured not to wait for the
    // flush is overruled for this connection, also after a reconnect; stronger settings
    // (remote_write, remote_apply) stay as they are.
    void requireDurableCommits() {
        Result r(PQexec(conn_, "SHOW synchronous_commit"));
        check(r.get());
        if (PQntuples(r.get()) == 1 && std::strcmp(PQgetvalue(r.get(), 0, 0), "off") == 0) {
            Log::warning("storage: the database has synchronous_commit = off; this server commits with it on");
            forceSyncCommit_ = true;
            execScript("SET synchronous_commit = on");
        }
    }

    // A statement without parameters (transaction control, migration scripts of many statements).
    void execScript(const std::string& sql) {
        Result r(PQexec(conn_, sql.c_str()));
        check(r.get());
    }

    struct Prepared {
        std::string name;
        std::vector<int> formats;  // per parameter: 1 for binary (bytea), 0 for text
    };

    // Prepares `sql` (SQLite dialect) for parameters of these kinds once; returns its name.
    const Prepared& prepare(std::string_view sql, const std::vector<SqlValue>& params) {
        std::string key(sql);
        key.push_back('\0');
        for (const SqlValue& v : params) key.push_back(static_cast<char>('0' + v.index()));
        auto it = prepared_.find(key);
        if (it != prepared_.end()) return it->second;

        const std::string translated = sqliteToPostgres(sql);
        std::vector<Oid> types;
        types.reserve(params.size());
        for (const SqlValue& v : params) {
            if (std::holds_alternative<std::int64_t>(v)) types.push_back(kInt8);
            else if (std::holds_alternative<double>(v)) types.push_back(kFloat8);
            else types.push_back(0);  // text and null: the statement decides
        }
        Prepared p;
        p.name = "s" + std::to_string(++statements_);
        Result r(PQprepare(conn_, p.name.c_str(), translated.c_str(), static_cast<int>(types.size()),
                           types.empty() ? nullptr : types.data()));
        check(r.get());
        Result d(PQdescribePrepared(conn_, p.name.c_str()));
        check(d.get());
        const int n = PQnparams(d.get());
        if (n != static_cast<int>(params.size())) throw StorageError("SQL parameter count mismatch");
        for (int i = 0; i < n; ++i) p.formats.push_back(PQparamtype(d.get(), i) == kBytea ? 1 : 0);
        return prepared_.emplace(std::move(key), std::move(p)).first->second;
    }

    Result run(std::string_view sql, const std::vector<SqlValue>& params) {
        const Prepared& p = prepare(sql, params);
        std::vector<std::string> text(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        std::vector<int> lengths(params.size(), 0);
        for (std::size_t i = 0; i < params.size(); ++i) {
            const SqlValue& v = params[i];
            if (std::holds_alternative<std::nullptr_t>(v)) continue;
            if (auto n = std::get_if<std::int64_t>(&v)) {
                text[i] = std::to_string(*n);
            } else if (auto d = std::get_if<double>(&v)) {
                char buf[32];
                auto res = std::to_chars(buf, buf + sizeof buf, *d);
                text[i].assign(buf, res.ptr);
            } else {
                const auto& s = std::get<std::string>(v);
                if (p.formats[i] == 0 && s.find('\0') != std::string::npos) {
                    throw StorageError("SQL bind error: text holds a zero byte");
                }
                values[i] = s.data();
                lengths[i] = static_cast<int>(s.size());
                continue;
            }
            values[i] = text[i].c_str();
            lengths[i] = static_cast<int>(text[i].size());
        }
        if (!ahead_.empty()) return runAfterAhead(p, static_cast<int>(params.size()), values.data(), lengths.data());
        Result r(PQexecPrepared(conn_, p.name.c_str(), static_cast<int>(params.size()), values.data(), lengths.data(),
                                p.formats.data(), 0));
        check(r.get());
        return r;
    }

    // The queued control statements and then the prepared one, in one pipeline with one sync:
    // one round trip. Returns the prepared statement's result; throws the first failure.
    Result runAfterAhead(const Prepared& p, int n, const char* const* values, const int* lengths) {
        std::vector<const char*> ahead;
        ahead.swap(ahead_);
        if (PQenterPipelineMode(conn_) != 1) {
            check(nullptr);
            throw StorageError("SQL error: cannot enter pipeline mode");
        }
        bool sent = true;
        for (const char* sql : ahead) {
            sent = sent && PQsendQueryParams(conn_, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
        }
        sent = sent && PQsendQueryPrepared(conn_, p.name.c_str(), n, values, lengths, p.formats.data(), 0) == 1;
        sent = sent && PQpipelineSync(conn_) == 1;
        // Each command's result (each followed by a null), then the sync point. After a failure
        // the later commands come back aborted.
        Result failure, last;
        while (sent) {
            PGresult* raw = PQgetResult(conn_);
            if (!raw) {
                if (PQstatus(conn_) != CONNECTION_OK) break;
                continue;
            }
            Result r(raw);
            const ExecStatusType st = PQresultStatus(r.get());
            if (st == PGRES_PIPELINE_SYNC) break;
            if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) last = std::move(r);
            else if (!failure && st != PGRES_PIPELINE_ABORTED) failure = std::move(r);
        }
        if (PQexitPipelineMode(conn_) != 1 && PQstatus(conn_) == CONNECTION_OK) {
            // Results still pending that cannot be read: the transaction is lost either way, and
            // the connection must not stay in pipeline mode. Opened afresh (its statements too).
            Log::warning("storage: a pipeline could not be finished; reconnecting");
            PQreset(conn_);
            prepared_.clear();
            if (PQstatus(conn_) == CONNECTION_OK) setup();
            throw StorageBusy("database pipeline broken");
        }
        if (!sent || PQstatus(conn_) != CONNECTION_OK) check(nullptr);
        if (failure) check(failure.get());
        if (!last) throw StorageError("SQL error: the statement gave no result");
        return last;
    }

    std::string where() const {
        return std::string(PQhost(conn_) ? PQhost(conn_) : "?") + ":" + (PQport(conn_) ? PQport(conn_) : "?") + "/" +
               (PQdb(conn_) ? PQdb(conn_) : "?");
    }

private:
    void connect() {
        // A connection attempt gives up after 10 s unless the setting says otherwise (it comes
        // later, so it wins): an unreachable server must not hold the writer for minutes.
        const char* keys[] = {"connect_timeout", "dbname", nullptr};
        const char* values[] = {"10", conninfo_.c_str(), nullptr};
        conn_ = PQconnectdbParams(keys, values, 1);
        if (!conn_) throw StorageError("cannot open database: out of memory");
        if (PQstatus(conn_) != CONNECTION_OK) throw StorageError("cannot open database: " + error());
        setup();
    }
    void setup() {
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
        execScript("SET client_min_messages = warning");
        if (forceSyncCommit_) execScript("SET synchronous_commit = on");
    }
    std::string error() const {
        std::string msg = conn_ ? PQerrorMessage(conn_) : "";
        while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
        return msg;
    }
    void check(PGresult* r) {
        const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return;
        if (PQstatus(conn_) != CONNECTION_OK) throw StorageBusy("database connection lost: " + error());
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        std::string msg = r ? PQresultErrorMessage(r) : error();
        while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
        if (state && std::strncmp(state, "23", 2) == 0) throw StorageError("constraint: " + msg);
        // Another server's transaction held what this one needed (serialization failure,
        // deadlock, lock not available), or the database is going down or refusing connections.
        if (state && (std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0 ||
                      std::strcmp(state, "55P03") == 0 || std::strncmp(state, "08", 2) == 0 ||
                      std::strncmp(state, "57P", 3) == 0)) {
            throw StorageBusy("database busy: " + msg);
        }
        throw StorageError("SQL error: " + msg);
    }

    std::string conninfo_;
    PGconn* conn_ = nullptr;
    std::unordered_map<std::string, Prepared> prepared_;
    std::vector<const char*> ahead_;
    std::uint64_t statements_ = 0;
    bool forceSyncCommit_ = false;
};

SqlValue cell(const PGresult* r, int row, int col) {
    if (PQgetisnull(r, row, col)) return nullptr;
    const char* v = PQgetvalue(r, row, col);
    const auto len = static_cast<std::size_t>(PQgetlength(r, row, col));
    switch (PQftype(r, col)) {
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid: return static_cast<std::int64_t>(std::strtoll(v, nullptr, 10));
        case kBool: return static_cast<std::int64_t>(v[0] == 't' ? 1 : 0);
        case kFloat4:
        case kFloat8: return std::strtod(v, nullptr);
        case kNumeric: {
            // SUM over integers: whole numbers stay integers, as in SQLite.
            std::int64_t n = 0;
            auto res = std::from_chars(v, v + len, n);
            if (res.ec == std::errc() && res.ptr == v + len) return n;
            return std::strtod(v, nullptr);
        }
        case kBytea: {
            std::size_t n = 0;
            unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
            if (!raw) throw StorageError("out of memory");
            std::string out(reinterpret_cast<const char*>(raw), n);
            PQfreemem(raw);
            return out;
        }
        default: return std::string(v, len);
    }
}

class PgTx final : public StoreTx {
public:
    PgTx(PgConnection& c, bool readOnly) : c_(c), readOnly_(readOnly) {}

    std::vector<SqlRow> query(std::string_view sql, const std::vector<SqlValue>& params) override {
        Result r = c_.run(sql, params);
        const int rows = PQntuples(r.get());
        const int cols = PQnfields(r.get());
        std::vector<SqlRow> out(static_cast<std::size_t>(rows));
        for (int i = 0; i < rows; ++i) {
            auto& row = out[static_cast<std::size_t>(i)].cols;
            row.reserve(static_cast<std::size_t>(cols));
            for (int j = 0; j < cols; ++j) row.push_back(cell(r.get(), i, j));
        }
        return out;
    }

    std::int64_t exec(std::string_view sql, const std::vector<SqlValue>& params) override {
        if (readOnly_) throw StorageError("write on a read connection");
        Result r = c_.run(sql, params);
        const char* n = PQcmdTuples(r.get());
        return n && *n ? std::strtoll(n, nullptr, 10) : 0;
    }

    // The value the last insert took from an identity column in this session.
    std::int64_t lastInsertId() override { return scalar("SELECT lastval()"); }
    bool readOnly() const override { return readOnly_; }

private:
    PgConnection& c_;
    bool readOnly_;
};

// Each control statement would be a round trip of its own, so none travels alone: a request's
// SAVEPOINT (and the RELEASE of the request before it) goes ahead of the request's first statement
// in the same round trip, COMMIT releases the last one itself, and a refused request's ROLLBACK TO
// goes with its RELEASE. A request that ran no statement needs no savepoint at all.
class PgWriterSession final : public WriterSession {
public:
    explicit PgWriterSession(PgConnection& c) : c_(c), tx_(c, false) {}
    void begin() override {
        released_ = false;
        c_.dropAhead();
        c_.begin("BEGIN");
    }
    void savepoint() override {
        if (released_) c_.queueAhead("RELEASE SAVEPOINT request");
        released_ = false;
        c_.queueAhead("SAVEPOINT request");
    }
    void release() override {
        // Still queued: the request ran nothing, and only the release before it is due.
        if (c_.aheadQueued()) released_ = c_.dropAhead() > 1;
        else released_ = true;
    }
    void rollbackToSavepoint() override {
        if (c_.aheadQueued()) {
            released_ = c_.dropAhead() > 1;  // nothing ran to be undone
            return;
        }
        released_ = false;
        c_.execScript("ROLLBACK TO SAVEPOINT request; RELEASE SAVEPOINT request");
    }
    void commit() override {
        released_ = false;
        c_.dropAhead();
        c_.control("COMMIT");
    }
    void rollback() override {
        released_ = false;
        c_.dropAhead();
        c_.control("ROLLBACK");
    }
    StoreTx& tx() override { return tx_; }

private:
    PgConnection& c_;
    PgTx tx_;
    bool released_ = false;  // the last request's savepoint is still to be released
};

class PgStorage final : public BatchedStorage<PgConnection, PgWriterSession> {
public:
    PgStorage(const std::string& conninfo, const StorageOptions& o) : options_(o) {
        writer_ = std::make_unique<PgConnection>(conninfo);
        migrate();
        for (int i = 0; i < std::max(1, o.readConnections); ++i) {
            readers_.add(std::make_unique<PgConnection>(conninfo));
        }
        writer_->requireDurableCommits();
        for (int i = 1; i < std::max(1, o.writerConnections); ++i) {
            moreWriters_.push_back(std::make_unique<PgConnection>(conninfo));
            moreWriters_.back()->requireDurableCommits();
        }
        startWriter(o.maxBatch);
        Log::log("storage: PostgreSQL at " + writer_->where());
    }
    ~PgStorage() override { close(); }

private:
    void readOn(PgConnection& c, const std::function<void(StoreTx&)>& fn) override {
        c.begin("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        try {
            PgTx tx(c, true);
            fn(tx);
        } catch (...) {
            try {
                c.control("ROLLBACK");
            } catch (...) {
            }
            throw;
        }
        c.control("COMMIT");
    }

    // Each migration step runs in its own transaction under the row lock of schema_version, so
    // servers starting together on one database apply every step once.
    void migrate() {
        PgTx tx(*writer_, false);
        try {
            writer_->execScript("CREATE TABLE IF NOT EXISTS schema_version (id BIGINT PRIMARY KEY, version BIGINT NOT NULL)");
        } catch (const StorageError&) {
            // Another server created it at the same moment.
        }
        tx.exec("INSERT INTO schema_version (id, version) VALUES (1, 0) ON CONFLICT DO NOTHING", {});
        const auto& migrations = schemaMigrations();
        for (;;) {
            writer_->execScript("BEGIN");
            try {
                const auto current = static_cast<std::size_t>(tx.scalar("SELECT version FROM schema_version WHERE id = 1 FOR UPDATE"));
                if (current > migrations.size()) {
                    throw StorageError("the database was written by a newer server (schema " + std::to_string(current) + ")");
                }
                if (current == migrations.size()) {
                    writer_->execScript("COMMIT");
                    break;
                }
                writer_->execScript(sqliteToPostgres(migrations[current]));
                tx.exec("UPDATE schema_version SET version = ? WHERE id = 1", {static_cast<std::int64_t>(current + 1)});
                writer_->execScript("COMMIT");
                Log::log("storage: schema migrated to version " + std::to_string(current + 1));
            } catch (...) {
                writer_->execScript("ROLLBACK");
                throw;
            }
        }
        version_ = static_cast<int>(migrations.size());
        for (const auto& module : options_.modules) migrateModule(module);
    }

    void migrateModule(const StorageOptions::ModuleSchema& module) {
        const std::string key = "schema." + module.name;
        PgTx tx(*writer_, false);
        for (;;) {
            writer_->execScript("BEGIN");
            try {
                tx.scalar("SELECT version FROM schema_version WHERE id = 1 FOR UPDATE");
                auto row = tx.one("SELECT value FROM meta WHERE key = ?", {key});
                const std::size_t current = row ? static_cast<std::size_t>(std::stoll(row->text(0))) : 0;
                if (current > module.migrations.size()) {
                    throw StorageError("the " + module.name + " tables were written by a newer server");
                }
                if (current == module.migrations.size()) {
                    writer_->execScript("COMMIT");
                    break;
                }
                writer_->execScript(sqliteToPostgres(module.migrations[current]));
                tx.exec("INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                        {key, std::to_string(current + 1)});
                writer_->execScript("COMMIT");
                Log::log("storage: " + module.name + " tables migrated to version " + std::to_string(current + 1));
            } catch (...) {
                writer_->execScript("ROLLBACK");
                throw;
            }
        }
    }

    StorageOptions options_;
};

}  // namespace

std::unique_ptr<Storage> openPostgresStorage(const std::string& conninfo, const StorageOptions& options) {
    return std::make_unique<PgStorage>(conninfo, options);
}

}  // namespace zorvex::server
