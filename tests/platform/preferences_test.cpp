/*
 * Runs the in-memory and the SQLite preference stores through one shared contract, then tests what
 * is special to each. For SQLite the main question is what reaches the disk: writes are visible at
 * once through the store but enter the file only on a save. The tests therefore reopen the file,
 * or read its rows over a separate connection, to compare it with what the store reports. The
 * current store, the data folder and the environment variables are shared by the process, so tests
 * that change them put them back.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/log.h"
#include "platform/memory_preferences.h"
#include "platform/paths.h"
#include "platform/preferences.h"
#include "platform/sqlite/sqlite_preferences.h"

namespace zorvex {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    // The process id keeps test programs running side by side apart, and the atomic counter
    // separates folders within one process, starting at 1.
    TempFolder() {
        static std::atomic<int> counter{0};
        path_ = fs::temp_directory_path() /
                ("zorvex-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::create_directories(path_);
    }
    ~TempFolder() {
        // The overload taking an error code is used so that a failed removal cannot throw out of
        // the destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Reads the table with a connection of its own, as the next launch would.
std::map<std::string, std::string> rawRows(const fs::path& file) {
    // Stays empty if the file cannot be opened or the query cannot be prepared, as well as when
    // the table has no rows.
    std::map<std::string, std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        // Puts the storage type before the value, so the integer 4 reads "integer:4" and the text
        // 4 would read "text:4". A plain value column would hide that difference.
        sqlite3_prepare_v2(db, "SELECT key, typeof(value) || ':' || value FROM preferences", -1, &s, nullptr);
        // A failed prepare leaves the statement null, which ends the loop before the first step.
        while (s && sqlite3_step(s) == SQLITE_ROW)
            rows[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] =
                reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        // Finalized before the close, because SQLite refuses to close a connection that still has
        // an open statement.
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return rows;
}

// The behaviour every store shares, run against both.
template <class Store>
class PreferencesContract : public ::testing::Test {
protected:
    // Belongs to the fixture, so it outlives the stores held in a test's local variables: they
    // close their file before the folder is removed.
    TempFolder folder;
    // Only the branch for the store under test is compiled. The SQLite branch gives null when
    // opening fails, hence the assertion before first use.
    std::unique_ptr<Preferences> make() {
        if constexpr (std::is_same_v<Store, SqlitePreferences>)
            return SqlitePreferences::open(folder.path() / "p.db");
        else
            return std::make_unique<MemoryPreferences>();
    }
};
using Stores = ::testing::Types<MemoryPreferences, SqlitePreferences>;
// Each contract test below runs once per store in the list, in a fresh fixture.
TYPED_TEST_SUITE(PreferencesContract, Stores);

TYPED_TEST(PreferencesContract, TypedValuesDefaultsAndDeletes) {
    // The base class depends on the template parameter, so its members are found only through
    // this.
    auto prefs = this->make();
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->getInt("sound", 1), 1);
    EXPECT_EQ(prefs->getString("user_key", "none"), "none");
    EXPECT_FALSE(prefs->hasKey("sound"));

    prefs->setInt("sound", 0);
    prefs->setString("welcomed", "true");
    // An empty text is a stored value, not a missing one: hasKey must still say true.
    prefs->setString("empty", "");
    EXPECT_EQ(prefs->getInt("sound", 1), 0);
    EXPECT_EQ(prefs->getString("welcomed"), "true");
    EXPECT_TRUE(prefs->hasKey("empty"));
    // Read as the other type, a value gives the default.
    EXPECT_EQ(prefs->getString("sound", "d"), "d");
    EXPECT_EQ(prefs->getInt("welcomed", 7), 7);
    prefs->setString("sound", "loud");  // a key can change type
    EXPECT_EQ(prefs->getString("sound"), "loud");

    prefs->deleteKey("sound");
    // Deleting a key that was never set is allowed and changes nothing.
    prefs->deleteKey("never there");
    EXPECT_FALSE(prefs->hasKey("sound"));
    prefs->deleteAll();
    EXPECT_FALSE(prefs->hasKey("welcomed"));
    EXPECT_FALSE(prefs->hasKey("empty"));
}

TEST(PreferencesCurrent, StartsInMemoryAndInstallReplacesIt) {
    Preferences::install(nullptr);  // back to a fresh in-memory store
    EXPECT_NE(dynamic_cast<MemoryPreferences*>(&Preferences::current()), nullptr);
    Preferences::current().setInt("LAUNCH_KEY", 3);
    auto fresh = std::make_unique<MemoryPreferences>();
    // Taken before the move, so that the current store can be compared by address with the one
    // handed over.
    Preferences* raw = fresh.get();
    Preferences::install(std::move(fresh));
    EXPECT_EQ(&Preferences::current(), raw);
    EXPECT_FALSE(Preferences::current().hasKey("LAUNCH_KEY"));
    // Drops the store installed here, so that a later test does not inherit it.
    Preferences::install(nullptr);
}

TEST(MemoryPreferences, DiscardUnsavedActsOutARestart) {
    MemoryPreferences prefs;
    prefs.setString("user_key", "abc");
    // Marks the state that discardUnsaved returns to: "abc" comes back, and tutorial, first set
    // after this point, disappears.
    prefs.save();
    prefs.setString("user_key", "changed");
    prefs.setInt("tutorial", 1);
    prefs.discardUnsaved();
    EXPECT_EQ(prefs.getString("user_key"), "abc");
    EXPECT_FALSE(prefs.hasKey("tutorial"));
}

class SqlitePreferencesTest : public ::testing::Test {
protected:
    TempFolder folder;
    // Built from folder, which must therefore stay declared above it.
    fs::path file = folder.path() / "preferences.db";
    // Adds the store's own error text to the test report when opening fails.
    std::unique_ptr<SqlitePreferences> open() {
        std::string error;
        auto prefs = SqlitePreferences::open(file, &error);
        EXPECT_TRUE(prefs) << error;
        return prefs;
    }
};

TEST_F(SqlitePreferencesTest, ReopeningAfterSaveGivesBackEveryValue) {
    // Quotes, SQL fragments, LIKE wildcards, a line break and a zero byte, each used as key and as
    // value, which would break statements built by joining strings. The last one needs its length
    // of 8 spelled out, or the string would end at the zero byte.
    const std::string awkward[] = {
        "it's", "\"quoted\"", "x'); DROP TABLE preferences; --", "100%_like", "línea\nnueva", std::string("nul\0byte", 8),
    };
    {
        auto prefs = open();
        prefs->setString("user_key", "0123456789abcdef0123456789abcdef");
        prefs->setInt("LAUNCH_KEY", 4);
        // The smallest 32-bit integer, written as a subtraction because 2147483648 by itself does
        // not fit an int.
        prefs->setInt("negative", -2147483647 - 1);
        prefs->setString("gamepayload", std::string(200000, 'x'));  // the feed is large
        for (const std::string& key : awkward) prefs->setString(key, key + " as data");
        prefs->save();
        EXPECT_FALSE(prefs->hasUnsavedChanges());
    }
    // The first store has gone out of scope, so these values can only come from the file.
    auto prefs = open();
    EXPECT_EQ(prefs->getString("user_key"), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(prefs->getInt("LAUNCH_KEY"), 4);
    EXPECT_EQ(prefs->getInt("negative"), -2147483647 - 1);
    EXPECT_EQ(prefs->getString("gamepayload").size(), 200000u);
    for (const std::string& key : awkward) {
        EXPECT_TRUE(prefs->hasKey(key));
        EXPECT_EQ(prefs->getString(key), key + " as data");
    }
    // Integers stay integers in the file, text stays text.
    const auto rows = rawRows(file);
    EXPECT_EQ(rows.at("LAUNCH_KEY"), "integer:4");
    EXPECT_EQ(rows.at("it's"), "text:it's as data");
    // Four named keys plus six awkward ones make ten rows. rawRows cuts the key with the zero byte
    // down to "nul", which still counts as a row of its own.
    EXPECT_EQ(rows.size(), 4u + std::size(awkward));
}

TEST_F(SqlitePreferencesTest, FileIsReadableByItsOwnerOnly) {
    // It holds the account's key: a file others can read would hand the account to them.
    {
        std::ofstream existing(file);  // a file left readable by an earlier version
    }
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    auto prefs = open();
    prefs->setString("user_key", "0123456789abcdef0123456789abcdef");
    prefs->save();
    const fs::perms perms = fs::status(file).permissions();
    // Masks out the owner's bits: not one permission for group or others may be left, although the
    // file started with read access for both.
    EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    EXPECT_NE(perms & fs::perms::owner_read, fs::perms::none);
}

TEST_F(SqlitePreferencesTest, OnlySavedWritesSurviveAReopen) {
    {
        auto prefs = open();
        prefs->setInt("kept", 1);
        prefs->setInt("deleted later", 1);
        prefs->save();
        prefs->setInt("kept", 2);           // changed, not saved
        prefs->setInt("unsaved", 1);        // added, not saved
        prefs->deleteKey("deleted later");  // deleted, not saved
        EXPECT_EQ(prefs->getInt("kept"), 2);  // visible at once all the same
        EXPECT_TRUE(prefs->hasUnsavedChanges());
    }
    auto prefs = open();
    // Each expectation is the state at the save: the old value, no added key, and the deleted key
    // back again.
    EXPECT_EQ(prefs->getInt("kept"), 1);
    EXPECT_FALSE(prefs->hasKey("unsaved"));
    EXPECT_TRUE(prefs->hasKey("deleted later"));
}

TEST_F(SqlitePreferencesTest, ProcessThatDiesWithoutSavingKeepsTheLastSave) {
    // The child saves, writes more, and dies without running any destructor.
    EXPECT_EXIT(
        {
            auto prefs = SqlitePreferences::open(file);
            if (!prefs) std::_Exit(2);
            prefs->setString("user_key", "saved");
            prefs->save();
            prefs->setString("user_key", "lost");
            prefs->setInt("tutorial", 1);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The parent opens the file only once the child has ended. Exit code 2 would mean the child
    // could not open its store, which the expected code 0 rules out.
    auto prefs = open();
    EXPECT_EQ(prefs->getString("user_key"), "saved");
    EXPECT_FALSE(prefs->hasKey("tutorial"));
}

TEST_F(SqlitePreferencesTest, DeleteAllThenSaveLeavesNothing) {
    {
        auto prefs = open();
        for (int i = 0; i < 20; ++i) prefs->setInt("key" + std::to_string(i), i);
        prefs->save();
        prefs->deleteAll();
        prefs->setString("welcomed", "true");  // written after the clear: kept
        prefs->deleteAll();                    // and cleared again
        prefs->save();
    }
    EXPECT_TRUE(rawRows(file).empty());
    auto prefs = open();
    EXPECT_FALSE(prefs->hasKey("welcomed"));
    EXPECT_FALSE(prefs->hasKey("key3"));
    // A clear and a later write share one save here. The clear has to take effect first, or it
    // would wipe out the new key as well.
    prefs->deleteAll();
    prefs->setInt("after logout", 1);
    prefs->save();
    EXPECT_EQ(rawRows(file), (std::map<std::string, std::string>{{"after logout", "integer:1"}}));
}

TEST_F(SqlitePreferencesTest, FailedSaveWritesNothingAndKeepsChangesPending) {
    {
        auto prefs = open();
        prefs->setInt("a", 1);
        prefs->save();
    }
    // Another connection refuses one of the keys halfway through the transaction.
    sqlite3* other = nullptr;
    // The trigger is stored in the database file, so it also applies to the store opened below on
    // its own connection.
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "CREATE TRIGGER refuse BEFORE INSERT ON preferences WHEN NEW.key = 'm' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    auto prefs = open();
    prefs->setInt("a", 2);  // sorted before the refused key: written, then rolled back
    prefs->setInt("m", 1);
    prefs->setInt("z", 1);
    {
        LogCapture capture;
        // save reports the failure through the log, while commit below returns false and leaves
        // the reason in lastError.
        prefs->save();
        EXPECT_TRUE(capture.containsText("Saving the preferences failed"));
    }
    EXPECT_FALSE(prefs->commit());
    EXPECT_NE(prefs->lastError().find("refused"), std::string::npos);
    // Still 1 in the file while the store answers 2: the whole transaction was undone, but the
    // pending change was kept for another try.
    EXPECT_EQ(rawRows(file), (std::map<std::string, std::string>{{"a", "integer:1"}}));
    EXPECT_EQ(prefs->getInt("a"), 2);
    EXPECT_TRUE(prefs->hasUnsavedChanges());

    // A lock held elsewhere makes the save fail, not hang or half-write.
    ASSERT_EQ(sqlite3_exec(other, "DROP TRIGGER refuse; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Keeps the wait for the lock short, as the other connection lets go only after this commit
    // has failed.
    prefs->setBusyTimeout(std::chrono::milliseconds(10));
    EXPECT_FALSE(prefs->commit());
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    EXPECT_TRUE(prefs->commit());  // the pending changes went nowhere: they save now
    // All three changes arrive together, including the "m" that was refused earlier.
    EXPECT_EQ(rawRows(file),
              (std::map<std::string, std::string>{{"a", "integer:2"}, {"m", "integer:1"}, {"z", "integer:1"}}));
}

TEST_F(SqlitePreferencesTest, DataFolderStoreMovesABrokenFileAside) {
    // Redirects the data folder for the whole process; the empty path at the end of the test
    // removes the override.
    setDataFolder(folder.path() / "data");
    const fs::path inFolder = dataFolder() / SqlitePreferences::kFileName;
    EXPECT_TRUE(fs::is_directory(folder.path() / "data"));  // made on demand
    {
        std::ofstream junk(inFolder, std::ios::binary);
        // A run of one letter lacks the header every non-empty SQLite database starts with, so the
        // file cannot be read as one.
        junk << std::string(4096, 'j');
    }
    {
        LogCapture capture;
        auto prefs = SqlitePreferences::openInDataFolder();
        ASSERT_TRUE(prefs);
        EXPECT_TRUE(capture.containsText("moved it to preferences.db.broken"));
        EXPECT_EQ(prefs->file(), inFolder);
        prefs->setInt("sound", 0);
        prefs->save();
    }
    EXPECT_TRUE(fs::exists(folder.path() / "data" / "preferences.db.broken"));
    auto prefs = SqlitePreferences::openInDataFolder();
    ASSERT_TRUE(prefs);
    // Reads 0 rather than the default 1, so the second opening found the replacement file and did
    // not start over.
    EXPECT_EQ(prefs->getInt("sound", 1), 0);
    setDataFolder({});
}

TEST(DataFolder, FollowsTheOverrideThenXdgThenHome) {
    TempFolder folder;
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copied because setenv may invalidate the pointers getenv returned. After that the pointers
    // serve only to tell whether each variable was set at all.
    const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";

    ::setenv("HOME", (folder.path() / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder.path() / "xdg").c_str(), 1);
    EXPECT_EQ(dataFolder(), folder.path() / "xdg" / "zorvex");
    ::setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    // A relative XDG path is passed over as if unset, giving the same folder under HOME as the
    // unset case below.
    EXPECT_EQ(dataFolder(), folder.path() / "home" / ".local/share/zorvex");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(dataFolder(), folder.path() / "home" / ".local/share/zorvex");
    setDataFolder(folder.path() / "override");
    EXPECT_EQ(dataFolder(), folder.path() / "override");
    EXPECT_TRUE(fs::is_directory(folder.path() / "override"));
    setDataFolder({});

    // Needs no else branch, since the variable is already unset by now; HOME still holds the
    // test's value and has to be restored or removed.
    if (oldXdg) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    if (oldHome) ::setenv("HOME", savedHome.c_str(), 1); else ::unsetenv("HOME");
}

}  // namespace
}  // namespace zorvex
