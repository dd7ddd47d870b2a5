#pragma once
// Preferences in an SQLite file (one table). Reads and writes work on memory; save() writes
// every change since the last save in one transaction, so after a crash the file holds the
// last save, whole, and never a half-written value.
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/memory_preferences.h"
#include "platform/preferences.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zorvex {

class SqlitePreferences final : public Preferences {
public:
    using Value = MemoryPreferences::Value;

    // Opens (or creates) the file and reads it. Null, with the reason in *error, when the file
    // cannot be used.
    static std::unique_ptr<SqlitePreferences> open(const std::filesystem::path& file, std::string* error = nullptr);
    // The game's store: "preferences.db" in the data folder. A file there that is not a
    // readable database is moved aside (".broken") and a fresh one started, so the game never
    // runs without persistence because of one bad file. Null only when no file can be made.
    static std::unique_ptr<SqlitePreferences> openInDataFolder();
    static constexpr const char* kFileName = "preferences.db";

    ~SqlitePreferences() override;
    SqlitePreferences(const SqlitePreferences&) = delete;
    SqlitePreferences& operator=(const SqlitePreferences&) = delete;

    std::string getString(std::string_view key, std::string_view defaultValue = "") const override;
    int getInt(std::string_view key, int defaultValue = 0) const override;
    void setString(std::string_view key, std::string_view value) override;
    void setInt(std::string_view key, int value) override;
    bool hasKey(std::string_view key) const override;
    void deleteKey(std::string_view key) override;
    void deleteAll() override;
    // commit(), with a failure logged. Unsaved changes stay pending for the next save.
    void save() override;

    // Writes the pending changes in one transaction. True when they are durable; on failure
    // nothing of them reached the file and they stay pending.
    bool commit();
    bool hasUnsavedChanges() const { return clearAll_ || !pending_.empty(); }
    const std::filesystem::path& file() const { return file_; }
    // Why the last commit failed (empty after a successful one).
    const std::string& lastError() const { return lastError_; }
    // How long a save waits for another connection's lock before it fails (default 2 s).
    void setBusyTimeout(std::chrono::milliseconds timeout);

private:
    SqlitePreferences(sqlite3* db, std::filesystem::path file);
    bool prepare(std::string* error);
    bool load(std::string* error);
    void set(std::string_view key, Value value);

    sqlite3* db_ = nullptr;
    std::filesystem::path file_;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* clear_ = nullptr;

    MemoryPreferences::Values values_;
    // Changes since the last save: a value to write, or nullopt to delete. clearAll_ empties
    // the table first.
    std::map<std::string, std::optional<Value>, std::less<>> pending_;
    bool clearAll_ = false;
    std::string lastError_;
};

}  // namespace zorvex
