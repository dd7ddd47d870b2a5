/*
 * Keeps preferences in memory and writes them to one SQLite table on demand. Opening wraps the
 * connection, creates the table, prepares the statements and fills values_ from the rows; after
 * that, reads touch only that map. Each change goes to values_ at once and is noted in pending_ or
 * clearAll_, which commit() replays in one transaction and clears only after COMMIT succeeds.
 */
#include "platform/sqlite/sqlite_preferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <climits>
#include <system_error>

#include "platform/log.h"
#include "platform/paths.h"

namespace zorvex {
namespace {

// The value column has no declared type, so SQLite converts nothing: the string "12" stays TEXT
// and loads as a string, while the number 12 loads as an int.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS preferences (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";

std::string describe(sqlite3* db, const char* what) {
    return std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

// Runs a prepared statement to its end and makes it ready for the next use.
int step(sqlite3_stmt* statement) {
    int rc;
    // Rows are discarded. rc is kept from before the reset, so callers test for SQLITE_DONE; the
    // reset and cleared bindings let the next run bind afresh.
    do {
        rc = sqlite3_step(statement);
    } while (rc == SQLITE_ROW);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc;
}

// SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive the call; with the
// explicit length it needs no terminator.
void bindText(sqlite3_stmt* statement, int index, std::string_view text) {
    sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

SqlitePreferences::SqlitePreferences(sqlite3* db, std::filesystem::path file) : db_(db), file_(std::move(file)) {}

SqlitePreferences::~SqlitePreferences() {
    // Unsaved changes are dropped on purpose: only save() makes them durable.
    for (sqlite3_stmt* s : {begin_, commit_, rollback_, upsert_, delete_, clear_}) sqlite3_finalize(s);
    sqlite3_close_v2(db_);
}

std::unique_ptr<SqlitePreferences> SqlitePreferences::open(const std::filesystem::path& file, std::string* error) {
    // The store holds the account's key: only the user may read it. SQLite gives its journal
    // the database file's permissions, so making the file private covers both.
    {
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            ::close(fd);
        }
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Taken over before rc is checked: a failed open usually still yields a handle, and describe()
    // reads its message.
    std::unique_ptr<SqlitePreferences> prefs(new SqlitePreferences(db, file));  // closes db on every path
    if (rc != SQLITE_OK) {
        if (error) *error = describe(db, "cannot open the preferences file");
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    // A rollback journal keeps the store in one file between saves; FULL syncs make each
    // committed save survive a power cut.
    const char* setup = "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;";
    // SQLite reads the file lazily, so one that is not a database usually fails here, not at the
    // open. The table must exist before prepare(), whose statements name it.
    if (sqlite3_exec(db, setup, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (error) *error = describe(db, "cannot set up the preferences file");
        return nullptr;
    }
    if (!prefs->prepare(error) || !prefs->load(error)) return nullptr;
    return prefs;
}

std::unique_ptr<SqlitePreferences> SqlitePreferences::openInDataFolder() {
    const std::filesystem::path file = dataFolder() / kFileName;
    std::string error;
    if (auto prefs = open(file, &error)) return prefs;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        Log::error("Preferences unavailable: " + error);
        return nullptr;
    }
    std::filesystem::path aside = file;
    aside += ".broken";
    std::filesystem::rename(file, aside, ec);
    if (ec) {
        Log::error("Preferences unavailable: " + error + "; cannot move the file aside: " + ec.message());
        return nullptr;
    }
    // SQLite finds these companions by name; an old journal left here could be rolled back into
    // the new database.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::filesystem::path extra = file;
        extra += suffix;
        std::filesystem::remove(extra, ec);
    }
    Log::warning("The preferences file could not be read (" + error + "); moved it to " + aside.filename().string() +
                 " and started afresh");
    auto prefs = open(file, &error);
    if (!prefs) Log::error("Preferences unavailable: " + error);
    return prefs;
}

bool SqlitePreferences::prepare(std::string* error) {
    struct Statement {
        sqlite3_stmt** slot;
        const char* sql;
    };
    // BEGIN IMMEDIATE takes the write lock at the start, so another writer makes commit() fail
    // before any change is made rather than halfway through.
    const Statement statements[] = {
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
        {&upsert_, "INSERT INTO preferences (key, value) VALUES (?1, ?2) "
                   "ON CONFLICT (key) DO UPDATE SET value = excluded.value"},
        {&delete_, "DELETE FROM preferences WHERE key = ?1"},
        {&clear_, "DELETE FROM preferences"},
    };
    for (const Statement& s : statements)
        if (sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.slot, nullptr) != SQLITE_OK) {
            if (error) *error = describe(db_, "cannot prepare the preferences statements");
            return false;
        }
    return true;
}

// Fills values_ without touching pending_, so a freshly opened store has no unsaved changes.
bool SqlitePreferences::load(std::string* error) {
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM preferences", -1, &select, nullptr) != SQLITE_OK) {
        if (error) *error = describe(db_, "cannot read the preferences file");
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        std::string key(keyText ? keyText : "", static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
        switch (sqlite3_column_type(select, 1)) {
            case SQLITE_INTEGER: {
                const sqlite3_int64 n = sqlite3_column_int64(select, 1);
                // Clamped to int: a stored 3000000000 is read as 2147483647. The file keeps its
                // own number until the key is saved again.
                values_.insert_or_assign(std::move(key), Value(static_cast<int>(n < INT_MIN ? INT_MIN : n > INT_MAX ? INT_MAX : n)));
                break;
            }
            case SQLITE_TEXT: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
                values_.insert_or_assign(std::move(key), Value(std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(select, 1)))));
                break;
            }
            default:
                Log::warning("Ignored a preference of an unknown type");
                break;
        }
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) {
        if (error) *error = describe(db_, "cannot read the preferences file");
        values_.clear();
        return false;
    }
    return true;
}

// A value of the other type counts as absent: after setInt("a", 5), getString("a", "x") gives "x".
std::string SqlitePreferences::getString(std::string_view key, std::string_view defaultValue) const {
    auto it = values_.find(key);
    if (it != values_.end())
        if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
    return std::string(defaultValue);
}

int SqlitePreferences::getInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    if (it != values_.end())
        if (const int* number = std::get_if<int>(&it->second)) return *number;
    return defaultValue;
}

// The value is copied into values_ first and moved into pending_ second; the other order would
// store a moved-from value. Setting a key to 1 and then 2 leaves one pending write, of 2.
void SqlitePreferences::set(std::string_view key, Value value) {
    values_.insert_or_assign(std::string(key), value);
    pending_.insert_or_assign(std::string(key), std::optional<Value>(std::move(value)));
}

void SqlitePreferences::setString(std::string_view key, std::string_view value) { set(key, Value(std::string(value))); }

void SqlitePreferences::setInt(std::string_view key, int value) { set(key, Value(value)); }

bool SqlitePreferences::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void SqlitePreferences::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    pending_.insert_or_assign(std::string(key), std::nullopt);
}

// Earlier pending changes are dropped because the table will be emptied anyway. Later ones collect
// again: set a, deleteAll(), set b commits as clear, then insert b.
void SqlitePreferences::deleteAll() {
    values_.clear();
    pending_.clear();
    clearAll_ = true;
}

void SqlitePreferences::save() {
    if (!commit()) Log::error("Saving the preferences failed (" + lastError_ + "); the changes stay pending");
}

bool SqlitePreferences::commit() {
    if (!hasUnsavedChanges()) return true;
    if (step(begin_) != SQLITE_DONE) {
        lastError_ = sqlite3_errmsg(db_);
        return false;
    }
    // The clear runs before the pending writes, which it would otherwise erase. The first failure
    // sets ok to false and stops the loop.
    bool ok = !clearAll_ || step(clear_) == SQLITE_DONE;
    for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) {
        const auto& [key, value] = *it;
        if (value) {
            bindText(upsert_, 1, key);
            if (const int* number = std::get_if<int>(&*value))
                sqlite3_bind_int(upsert_, 2, *number);
            else
                bindText(upsert_, 2, std::get<std::string>(*value));
            ok = step(upsert_) == SQLITE_DONE;
        } else {
            bindText(delete_, 1, key);
            ok = step(delete_) == SQLITE_DONE;
        }
    }
    // COMMIT itself can fail, for example while another connection is reading, and then leaves the
    // transaction open for the rollback below.
    if (ok) ok = step(commit_) == SQLITE_DONE;
    if (!ok) {
        // Keep the reason for the log line: the rollback would overwrite it.
        lastError_ = sqlite3_errmsg(db_);
        // Some errors, such as a full disk, can make SQLite roll back by itself; autocommit is
        // then on again and a ROLLBACK would itself fail.
        if (!sqlite3_get_autocommit(db_)) step(rollback_);
        return false;
    }
    pending_.clear();
    clearAll_ = false;
    lastError_.clear();
    return true;
}

// Replaces the 2000 ms set in open(); zero or less turns waiting off, so a locked file fails at
// once.
void SqlitePreferences::setBusyTimeout(std::chrono::milliseconds timeout) {
    sqlite3_busy_timeout(db_, static_cast<int>(timeout.count()));
}

}  // namespace zorvex
