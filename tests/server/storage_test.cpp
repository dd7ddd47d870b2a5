#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include "server/storage/storage.h"
#include "tests/server/temp_dir.h"

namespace zorvex::server {
namespace {

StorageOptions optionsFor(const TempDir& dir) {
    StorageOptions o;
    o.path = (dir.path() / "zorvex.db").string();
    o.readConnections = 2;
    return o;
}

std::int64_t insertUser(StoreTx& tx, const std::string& name) {
    tx.exec("INSERT INTO users (username, username_lc, created_ms) VALUES (?, lower(?), 0)", {name, name});
    return tx.lastInsertId();
}

TEST(Storage, MigratesAndReopens) {
    TempDir dir;
    {
        auto s = openSqliteStorage(optionsFor(dir));
        EXPECT_EQ(s->schemaVersion(), static_cast<int>(schemaMigrations().size()));
        s->write([](StoreTx& tx) { insertUser(tx, "alice"); });
    }
    auto s = openSqliteStorage(optionsFor(dir));
    std::int64_t count = -1;
    s->read([&](StoreTx& tx) { count = tx.scalar("SELECT COUNT(*) FROM users"); });
    EXPECT_EQ(count, 1);
    s->close();

    // A database from a newer server is refused rather than misread.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(optionsFor(dir).path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=999", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_THROW(openSqliteStorage(optionsFor(dir)), StorageError);
}

TEST(Storage, BoundParametersKeepTextVerbatim) {
    TempDir dir;
    auto s = openSqliteStorage(optionsFor(dir));
    const std::string nasty = "x'); DROP TABLE users; --";
    s->write([&](StoreTx& tx) { insertUser(tx, nasty); });
    std::string back;
    s->read([&](StoreTx& tx) { back = tx.one("SELECT username FROM users WHERE username_lc = lower(?)", {nasty})->text(0); });
    EXPECT_EQ(back, nasty);
}

TEST(Storage, FailingWriteUndoesOnlyItself) {
    TempDir dir;
    auto s = openSqliteStorage(optionsFor(dir));
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                const bool fail = (i % 2) == 1;
                try {
                    s->write([&](StoreTx& tx) {
                        insertUser(tx, "u" + std::to_string(t) + "_" + std::to_string(i));
                        if (fail) throw std::runtime_error("refused");
                    });
                } catch (const std::runtime_error& e) {
                    EXPECT_STREQ(e.what(), "refused");
                    ++failures;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    std::int64_t count = 0;
    s->read([&](StoreTx& tx) { count = tx.scalar("SELECT COUNT(*) FROM users"); });
    EXPECT_EQ(failures.load(), 80);
    EXPECT_EQ(count, 80);
}

TEST(Storage, QueuedWritesShareOneCommit) {
    TempDir dir;
    auto s = openSqliteStorage(optionsFor(dir));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The first write holds the writer; the others queue up behind it.
    std::promise<void> started;
    std::thread blocker([&] {
        s->write([&](StoreTx& tx) {
            insertUser(tx, "first");
            started.set_value();
            released.wait();
        });
    });
    started.get_future().wait();
    std::vector<std::thread> writers;
    for (int i = 0; i < 10; ++i) {
        writers.emplace_back([&, i] { s->write([&](StoreTx& tx) { insertUser(tx, "w" + std::to_string(i)); }); });
    }
    while (s->stats().queued < 10) std::this_thread::yield();

    // Reads do not wait for the busy writer.
    std::int64_t seen = -1;
    s->read([&](StoreTx& tx) { seen = tx.scalar("SELECT COUNT(*) FROM users"); });
    EXPECT_EQ(seen, 0);

    release.set_value();
    blocker.join();
    for (auto& w : writers) w.join();
    const StorageStats st = s->stats();
    EXPECT_EQ(st.writes, 11u);
    EXPECT_EQ(st.commits, 2u);
}

TEST(Storage, ReadConnectionsRefuseWrites) {
    TempDir dir;
    auto s = openSqliteStorage(optionsFor(dir));
    EXPECT_THROW(s->read([](StoreTx& tx) { insertUser(tx, "nope"); }), StorageError);
}

}  // namespace
}  // namespace zorvex::server
