// The writer's per-request reads on a database whose players have long histories: "newgame"
// looks up the player's games in play among every game they ever played (150, 1,500 and 5,000
// past games each). With the partial index on games in play the cost stays flat as the history
// grows; a lookup that walks the history grows with it: the same lookup on a copy without that
// index is timed beside it, so the ratio of the two shows the index working in one run.
// And what every round end asks of today's board (the player's rank, the rows around them, the
// number of players) at 600 and 10,000 players of the day: counted in SQL, and from the board in
// memory, which should not grow with the day.
// Set ZORVEX_TEST_POSTGRES (scripts/with-postgres.sh) to run the same on PostgreSQL.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "server/storage/storage.h"
#include "server/core/ranking.h"
#include "server/tables/games.h"
#include "server/tables/scores.h"

namespace {

using namespace zorvex::server;

constexpr int kPlayers = 16;

std::string databaseFor(const std::filesystem::path& dir, const std::string& name, const StorageOptions& o) {
    std::string database = "sqlite:" + (dir / "zorvex.db").string();
    if (const char* pg = std::getenv("ZORVEX_TEST_POSTGRES")) {
        // A schema of this run's own, left to the throwaway server.
        const std::string schema = "bench" + std::to_string(::getpid()) + "_" + name;
        auto admin = openStorage(pg, o);
        admin->write([&](StoreTx& tx) { tx.exec("CREATE SCHEMA " + schema); });
        admin->close();
        database = std::string(pg) + (std::string(pg).find('?') == std::string::npos ? "?" : "&") +
                   "options=-csearch_path%3D" + schema;
    }
    return database;
}

struct History {
    std::filesystem::path dir;
    std::unique_ptr<Storage> storage;
    std::vector<std::int64_t> users;

    History(int pastGames, bool indexed) {
        const std::string name = std::to_string(pastGames) + (indexed ? "i" : "n");
        dir = std::filesystem::temp_directory_path() / ("zorvex-bench-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::create_directories(dir);
        StorageOptions o;
        o.readConnections = 1;
        o.synchronousFull = false;
        storage = openStorage(databaseFor(dir, name, o), o);
        if (!indexed) storage->write([](StoreTx& tx) { tx.exec("DROP INDEX games_open"); });
        for (int p = 0; p < kPlayers; ++p) {
            storage->write([&](StoreTx& tx) {
                const std::string name = "player" + std::to_string(p);
                tx.exec("INSERT INTO users (username, username_lc, created_ms) VALUES (?, ?, 0)", {name, name});
                const std::int64_t user = tx.lastInsertId();
                users.push_back(user);
                GameRow g;
                g.userId = user;
                g.day = "2026-12-24";
                g.seed = "seed";
                g.state = GameState::Over;
                for (int i = 0; i < pastGames; ++i) insertGame(tx, g);
                g.state = GameState::Playing;
                insertGame(tx, g);
            });
        }
    }
    ~History() {
        storage->close();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

History& history(int pastGames, bool indexed) {
    static std::map<std::pair<int, bool>, std::unique_ptr<History>> made;
    auto& h = made[{pastGames, indexed}];
    if (!h) h = std::make_unique<History>(pastGames, indexed);
    return *h;
}

void openGames(benchmark::State& state, bool indexed) {
    History& h = history(static_cast<int>(state.range(0)), indexed);
    std::size_t i = 0;
    for (auto _ : state) {
        std::size_t found = 0;
        h.storage->read([&](StoreTx& tx) { found = openGameIds(tx, h.users[i++ % h.users.size()]).size(); });
        if (found != 1) state.SkipWithError("expected one game in play");
        benchmark::DoNotOptimize(found);
    }
}
void BM_OpenGamesOfALongHistory(benchmark::State& state) { openGames(state, true); }
void BM_OpenGamesWithoutThePartialIndex(benchmark::State& state) { openGames(state, false); }
BENCHMARK(BM_OpenGamesOfALongHistory)->Arg(150)->Arg(1500)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenGamesWithoutThePartialIndex)->Arg(150)->Arg(1500)->Arg(5000)->Unit(benchmark::kMicrosecond);

constexpr const char* kDay = "2026-12-24";

// Today's board with `players` players, each with a day total.
struct Board {
    std::filesystem::path dir;
    std::unique_ptr<Storage> storage;
    DayRankings rankings;
    int players;

    explicit Board(int n) : players(n) {
        dir = std::filesystem::temp_directory_path() / ("zorvex-bench-" + std::to_string(::getpid()) + "-board" + std::to_string(n));
        std::filesystem::create_directories(dir);
        StorageOptions o;
        o.readConnections = 1;
        o.synchronousFull = false;
        storage = openStorage(databaseFor(dir, "board" + std::to_string(n), o), o);
        std::mt19937 random(5);
        storage->write([&](StoreTx& tx) {
            for (int p = 1; p <= n; ++p) {
                const std::string name = "p" + std::to_string(p);
                tx.exec("INSERT INTO users (id, username, username_lc, created_ms) VALUES (?, ?, ?, 0)",
                        {static_cast<std::int64_t>(p), name, name});
                addDayPoints(tx, kDay, p, static_cast<std::int64_t>(random() % 5000), p, static_cast<std::int64_t>(p));
            }
        });
        storage->write([&](StoreTx& tx) { syncRanking(tx, &rankings, kDay); });
    }
    ~Board() {
        storage->close();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Board& board(int players) {
    static std::map<int, std::unique_ptr<Board>> made;
    auto& b = made[players];
    if (!b) b = std::make_unique<Board>(players);
    return *b;
}

// What a round end's answer reads of the board: the rank, the rows around it (and, counted in
// SQL, the day's count inside neighbourhood()).
void roundEndStanding(benchmark::State& state, bool inMemory) {
    Board& b = board(static_cast<int>(state.range(0)));
    DayRankings* rankings = inMemory ? &b.rankings : nullptr;
    std::int64_t user = 1;
    for (auto _ : state) {
        int rank = 0;
        std::size_t rows = 0;
        b.storage->read([&](StoreTx& tx) {
            rank = dayStanding(tx, rankings, kDay, user).rank;
            rows = neighbourhood(tx, rankings, kDay, user).size();
        });
        if (rank == 0 || rows == 0) state.SkipWithError("the player is not on the board");
        user = user % b.players + 1;
        benchmark::DoNotOptimize(rank);
    }
}
void BM_RoundEndStandingCountedInSql(benchmark::State& state) { roundEndStanding(state, false); }
void BM_RoundEndStandingFromTheBoardInMemory(benchmark::State& state) { roundEndStanding(state, true); }
BENCHMARK(BM_RoundEndStandingCountedInSql)->Arg(600)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoundEndStandingFromTheBoardInMemory)->Arg(600)->Arg(10000)->Unit(benchmark::kMicrosecond);

// What the single writer sustains while many requests wait on it at once, each for the commit of
// its own one-row change (64 and 256 callers, 50 writes each an iteration; flushes off, so the
// writer's own work shows: its batches and the wakes of the callers whose batch is done).
void BM_WritesOfManyWaitingCallers(benchmark::State& state) {
    const int callers = static_cast<int>(state.range(0));
    constexpr int kWrites = 50;
    const std::string name = "callers" + std::to_string(callers);
    const auto dir = std::filesystem::temp_directory_path() / ("zorvex-bench-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::create_directories(dir);
    StorageOptions o;
    o.readConnections = 1;
    o.synchronousFull = false;
    auto storage = openStorage(databaseFor(dir, name, o), o);
    storage->write([&](StoreTx& tx) {
        tx.exec("CREATE TABLE bench_counters (id INTEGER PRIMARY KEY, n INTEGER NOT NULL)");
        for (int c = 1; c <= callers; ++c) tx.exec("INSERT INTO bench_counters (id, n) VALUES (?, 0)", {std::int64_t{c}});
    });
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int c = 1; c <= callers; ++c) {
            threads.emplace_back([&storage, c] {
                for (int i = 0; i < kWrites; ++i) {
                    storage->write([c](StoreTx& tx) { tx.exec("UPDATE bench_counters SET n = n + 1 WHERE id = ?", {std::int64_t{c}}); });
                }
            });
        }
        for (auto& t : threads) t.join();
    }
    state.SetItemsProcessed(state.iterations() * callers * kWrites);
    state.counters["writes_a_commit"] = static_cast<double>(storage->stats().writes) / static_cast<double>(std::max<std::uint64_t>(1, storage->stats().commits));
    storage->close();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_WritesOfManyWaitingCallers)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
