#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include "server/storage/storage.h"
#include "tests/server/temp_dir.h"
#include "tests/server/test_database.h"

namespace zorvex::server {
namespace {

// Each test on its own database of the backend under test (SQLite unless ZORVEX_TEST_POSTGRES).
struct Db {
    TempDir dir;
    TestDatabase db{dir.path()};
    int writerConnections = StorageOptions{}.writerConnections;
    std::unique_ptr<Storage> open(std::vector<StorageOptions::ModuleSchema> modules = {}) const {
        StorageOptions o;
        o.readConnections = 2;
        o.writerConnections = writerConnections;
        o.modules = std::move(modules);
        return openStorage(db.url(), o);
    }
};

std::int64_t insertUser(StoreTx& tx, const std::string& name) {
    tx.exec("INSERT INTO users (username, username_lc, created_ms) VALUES (?, lower(?), 0)", {name, name});
    return tx.lastInsertId();
}

TEST(Storage, MigratesAndReopens) {
    Db d;
    {
        auto s = d.open();
        EXPECT_EQ(s->schemaVersion(), static_cast<int>(schemaMigrations().size()));
        s->write([](StoreTx& tx) { insertUser(tx, "alice"); });
    }
    auto s = d.open();
    std::int64_t count = -1;
    s->read([&](StoreTx& tx) { count = tx.scalar("SELECT COUNT(*) FROM users"); });
    EXPECT_EQ(count, 1);
    s->close();

    // A database from a newer server is refused rather than misread.
    if (d.db.postgres()) {
        d.db.admin("UPDATE schema_version SET version = 999");
    } else {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((d.dir.path() / "zorvex.db").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=999", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    EXPECT_THROW(d.open(), StorageError);
}

// What a value is bound as comes back as the same kind, on either backend: 64-bit integers
// (milliseconds since 1970 overflow 32 bits), reals, UTF-8 text, bytes that are not text (a keyed
// hash), nulls; a sum of integers stays an integer; a duplicate key is a constraint error.
TEST(Storage, ValuesKeepTheirKind) {
    Db d;
    auto s = d.open({{"kinds", {"CREATE TABLE kinds (id INTEGER PRIMARY KEY, n INTEGER, r REAL, t TEXT UNIQUE, b BLOB)"}}});
    const std::string bytes("\x00\xff'\\\x80z", 6);
    struct Case {
        SqlValue n, r, t, b;
    };
    const std::vector<Case> cases = {
        {std::int64_t{1797969600000}, 0.25, std::string("Zoë ✓"), bytes},
        {std::int64_t{-9223372036854775807LL}, -1e300, std::string(""), std::string()},
        {nullptr, nullptr, nullptr, nullptr},
    };
    std::vector<std::int64_t> ids;
    s->write([&](StoreTx& tx) {
        for (const Case& c : cases) {
            tx.exec("INSERT INTO kinds (n, r, t, b) VALUES (?, ?, ?, ?)", {c.n, c.r, c.t, c.b});
            ids.push_back(tx.lastInsertId());
        }
    });
    ASSERT_EQ(ids.size(), cases.size());
    EXPECT_NE(ids[0], ids[1]);
    s->read([&](StoreTx& tx) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            auto row = tx.one("SELECT n, r, t, b FROM kinds WHERE id = ?", {ids[i]});
            ASSERT_TRUE(row);
            EXPECT_EQ(row->cols[0], cases[i].n) << i;
            EXPECT_EQ(row->cols[1], cases[i].r) << i;
            EXPECT_EQ(row->cols[2], cases[i].t) << i;
            EXPECT_EQ(row->cols[3], cases[i].b) << i;
        }
        auto sum = tx.one("SELECT SUM(n), COUNT(*) FROM kinds WHERE n > ?", {std::int64_t{0}});
        EXPECT_EQ(sum->cols[0], SqlValue(std::int64_t{1797969600000}));
        EXPECT_EQ(sum->cols[1], SqlValue(std::int64_t{1}));
        EXPECT_EQ(tx.scalar("SELECT MAX(n, 5) FROM kinds WHERE id = ?", {ids[1]}), 5);
    });
    try {
        s->write([&](StoreTx& tx) { tx.exec("INSERT INTO kinds (t) VALUES (?)", {std::string("Zoë ✓")}); });
        ADD_FAILURE() << "a duplicate was stored";
    } catch (const StorageError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("constraint: ", 0), 0u) << e.what();
    }
    // An upsert that adds to what is there, and an insert that ignores a duplicate.
    s->write([&](StoreTx& tx) {
        tx.exec("INSERT INTO kinds (t, n) VALUES (?, ?) ON CONFLICT (t) DO UPDATE SET n = n + excluded.n",
                {std::string(""), std::int64_t{10}});
        EXPECT_EQ(tx.exec("INSERT OR IGNORE INTO kinds (t, n) VALUES (?, 1)", {std::string("")}), 0);
    });
    s->read([&](StoreTx& tx) {
        EXPECT_EQ(tx.scalar("SELECT n FROM kinds WHERE t = ?", {std::string("")}), -9223372036854775807LL + 10);
    });
}

TEST(Storage, BoundParametersKeepTextVerbatim) {
    Db d;
    auto s = d.open();
    const std::string nasty = "x'); DROP TABLE users; --";
    s->write([&](StoreTx& tx) { insertUser(tx, nasty); });
    std::string back;
    s->read([&](StoreTx& tx) { back = tx.one("SELECT username FROM users WHERE username_lc = lower(?)", {nasty})->text(0); });
    EXPECT_EQ(back, nasty);
}

TEST(Storage, FailingWriteUndoesOnlyItself) {
    Db d;
    auto s = d.open();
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

// A write that holds its writer (inserting `name`) from construction until release().
struct HeldWriter {
    HeldWriter(Storage& s, const std::string& name) {
        std::shared_future<void> released = release_.get_future().share();
        std::promise<void> started;
        std::future<void> running = started.get_future();
        thread_ = std::thread([&s, name, released, started = std::move(started)]() mutable {
            s.write([&](StoreTx& tx) {
                insertUser(tx, name);
                started.set_value();
                released.wait();
            });
        });
        running.wait();
    }
    ~HeldWriter() { release(); }
    void release() {
        if (!thread_.joinable()) return;
        release_.set_value();
        thread_.join();
    }
    std::promise<void> release_;
    std::thread thread_;
};

TEST(Storage, QueuedWritesShareOneCommit) {
    Db d;
    d.writerConnections = 1;  // with more, another connection would take the queued writes
    auto s = d.open();
    // The first write holds the writer; the others queue up behind it.
    HeldWriter blocker(*s, "first");
    std::vector<std::thread> writers;
    for (int i = 0; i < 10; ++i) {
        writers.emplace_back([&, i] { s->write([&](StoreTx& tx) { insertUser(tx, "w" + std::to_string(i)); }); });
    }
    while (s->stats().queued < 10) std::this_thread::yield();

    // Reads do not wait for the busy writer.
    std::int64_t seen = -1;
    s->read([&](StoreTx& tx) { seen = tx.scalar("SELECT COUNT(*) FROM users"); });
    EXPECT_EQ(seen, 0);

    blocker.release();
    for (auto& w : writers) w.join();
    const StorageStats st = s->stats();
    EXPECT_EQ(st.writes, 11u);
    EXPECT_EQ(st.commits, 2u);
}

// A write in a shared batch that needs a transaction of its own (it locks several players' rows)
// is dropped from the batch, undone, and run again alone right after it, once; the batch's other
// writes commit as usual. SQLite's one writer never asks for that.
TEST(Storage, AWriteThatNeedsItsOwnTransactionRunsAgainAlone) {
    Db d;
    d.writerConnections = 1;
    auto s = d.open();
    HeldWriter blocker(*s, "first");
    std::atomic<int> runs{0}, sharedRuns{0}, undone{0};
    std::vector<std::thread> writers;
    for (int i = 0; i < 5; ++i) {
        writers.emplace_back([&, i] {
            s->write([&, i](StoreTx& tx) {
                insertUser(tx, "w" + std::to_string(i));
                if (i != 2) return;
                ++runs;
                if (tx.shared()) ++sharedRuns;
                tx.onRollback([&] { ++undone; });
                tx.needOwnTransaction();
            });
        });
    }
    while (s->stats().queued < 5) std::this_thread::yield();
    blocker.release();
    for (auto& w : writers) w.join();
    std::int64_t rows = -1, asked = -1;
    s->read([&](StoreTx& tx) {
        rows = tx.scalar("SELECT COUNT(*) FROM users");
        asked = tx.scalar("SELECT COUNT(*) FROM users WHERE username = 'w2'");
    });
    EXPECT_EQ(rows, 6);
    EXPECT_EQ(asked, 1) << "the first attempt was undone";
    const bool rowLocks = d.db.postgres();
    EXPECT_EQ(runs.load(), rowLocks ? 2 : 1);
    EXPECT_EQ(sharedRuns.load(), rowLocks ? 1 : 0);
    EXPECT_EQ(undone.load(), rowLocks ? 1 : 0);
    EXPECT_EQ(s->stats().writes, 6u);
    EXPECT_EQ(s->stats().commits, rowLocks ? 3u : 2u);
}

// With several writer connections (PostgreSQL), a batch held up (by a lock another server holds,
// by its flush) does not hold up the writes that arrive meanwhile: another connection commits them.
TEST(Storage, AnotherWriterConnectionCommitsWhileOneBatchIsHeld) {
    Db d;
    if (!d.db.postgres()) GTEST_SKIP() << "SQLite has one writer";
    d.writerConnections = 2;
    auto s = d.open();
    HeldWriter blocker(*s, "held");
    auto other = std::async(std::launch::async, [&] { s->write([](StoreTx& tx) { insertUser(tx, "meanwhile"); }); });
    const bool committed = other.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(committed) << "the second write waited for the held batch";
    std::int64_t seen = -1;
    if (committed) s->read([&](StoreTx& tx) { seen = tx.scalar("SELECT COUNT(*) FROM users"); });
    blocker.release();
    other.get();
    EXPECT_EQ(seen, 1);  // the held one was not committed yet
    EXPECT_EQ(s->stats().commits, 2u);
}

// The database server cut every connection while they were idle (a restart, a failover): the next
// write and read open theirs again instead of failing from then on.
TEST(Storage, ConnectionsCutWhileIdleAreOpenedAgain) {
    Db d;
    if (!d.db.postgres()) GTEST_SKIP() << "a PostgreSQL server only";
    auto s = d.open();
    s->write([](StoreTx& tx) { insertUser(tx, "before"); });
    s->read([](StoreTx& tx) { tx.scalar("SELECT COUNT(*) FROM users"); });
    d.db.admin("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE application_name = '" + d.db.schema() + "'");
    s->write([](StoreTx& tx) { insertUser(tx, "after"); });
    std::int64_t count = 0;
    s->read([&](StoreTx& tx) { count = tx.scalar("SELECT COUNT(*) FROM users"); });
    EXPECT_EQ(count, 2);
}

// A database whose settings say not to wait for the flush still gets durable commits from us.
TEST(Storage, CommitsWaitForTheFlushWhateverTheDatabaseSays) {
    Db d;
    if (!d.db.postgres()) GTEST_SKIP() << "a PostgreSQL server only";
    std::string url = d.db.url();
    const std::string options = "options=";
    url.insert(url.find(options) + options.size(), "-csynchronous_commit%3Doff%20");
    StorageOptions o;
    o.readConnections = 1;
    auto s = openStorage(url, o);
    std::string mode;
    s->write([&](StoreTx& tx) { mode = tx.one("SHOW synchronous_commit")->text(0); });
    EXPECT_EQ(mode, "on");
    std::string readerMode;
    s->read([&](StoreTx& tx) { readerMode = tx.one("SHOW synchronous_commit")->text(0); });
    EXPECT_EQ(readerMode, "off");  // the URL's setting did reach the server
}

TEST(Storage, ReadConnectionsRefuseWrites) {
    Db d;
    auto s = d.open();
    EXPECT_THROW(s->read([](StoreTx& tx) { insertUser(tx, "nope"); }), StorageError);
}

}  // namespace
}  // namespace zorvex::server
