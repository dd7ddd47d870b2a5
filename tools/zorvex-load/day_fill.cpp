#include "tools/zorvex-load/day_fill.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <random>

#include "server/config/config.h"
#include "server/core/calendar.h"
#include "server/storage/storage.h"
#include "server/tables/games.h"
#include "server/tables/scores.h"

namespace zorvex::load {

std::string fillDay(const server::ServerConfig& config, int players) {
    using namespace server;
    StorageOptions so;
    so.readConnections = 1;
    so.synchronousFull = config.syncFull;
    // Only the core tables: the server applies its modules' migrations when it starts.
    auto storage = openStorage(config.databasePath(), so);
    const Calendar calendar(config.timezone);
    const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    const std::string day = calendar.dayOf(nowMs);
    // Names of this run's own, so a database filled before takes another day's worth.
    std::mt19937_64 random(std::random_device{}());
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(random()));
    constexpr int kPerWrite = 500;  // one write holds the writer for a few milliseconds
    for (int first = 0; first < players; first += kPerWrite) {
        const int last = std::min(players, first + kPerWrite);
        storage->write([&](StoreTx& tx) {
            for (int i = first; i < last; ++i) {
                const std::string name = "Day " + std::string(tag) + " " + std::to_string(i);
                std::string lower = name;
                std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
                // Spread over the hours already gone today, scores of a typical round.
                const std::int64_t at = nowMs - static_cast<std::int64_t>(random() % 3'600'000);
                tx.exec("INSERT INTO users (username, username_lc, created_ms, last_login_ms, games_played) "
                        "VALUES (?, ?, ?, ?, 1)",
                        {name, lower, at, at});
                GameRow g;
                g.userId = tx.lastInsertId();
                g.day = day;
                g.createdMs = at - 60'000;
                g.updatedMs = at;
                g.seed = "day-fill";
                g.state = GameState::Lost;
                g.score = static_cast<int>(random() % 4000);
                g.points = g.score;
                g.counted = true;
                g.dealtMs = at;
                const std::int64_t gameId = insertGame(tx, g);
                addDayPoints(tx, day, g.userId, g.points, gameId, at);
            }
        });
    }
    storage->close();
    return day;
}

}  // namespace zorvex::load
