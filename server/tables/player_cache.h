#pragma once
// What this server keeps in memory of the players it serves, so that a move is decided on the
// request's own thread and the single writer only writes the move's row changes: each account's
// live key (by its hash) and the game it plays, as last committed, with a lock per player that
// orders one player's requests.
//
// The rules, all here:
// - Only a server that is the only writer of its database keeps it (SQLite always; PostgreSQL
//   when `single_server` says so): another server's change would never reach it.
// - An entry is put only from what was read after the change before it was committed (a read
//   that began before a forget is not kept: see stamp()), or from this server's own write once
//   it is committed. A write that fails or is refused leaves the entry as it was in the database;
//   the caller forgets it all the same, and the next request reads the row again.
// - A change made elsewhere forgets what it changes: a key replaced or an account merged away
//   forgets the player (keys and game) once that write is committed; the day close forgets every
//   game; the game actions that run in the writer forget the player's game when they are done.
// - The writer checks each cached move against the row it replaces (saveGameChecked): a row that
//   changed after all, or a key that is no longer the player's, refuses the move, and the request
//   is made again in the writer from the database.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/tables/games.h"

namespace zorvex::server {

class StoreTx;

class PlayerCache {
public:
    // A player's lock, held while one of their requests is decided, written and answered.
    class Hold {
    public:
        Hold(Hold&& other) noexcept : cache_(other.cache_), userId_(other.userId_) { other.cache_ = nullptr; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        Hold& operator=(Hold&&) = delete;
        ~Hold();

    private:
        friend class PlayerCache;
        Hold(PlayerCache* cache, std::int64_t userId) : cache_(cache), userId_(userId) {}
        PlayerCache* cache_;
        std::int64_t userId_;
    };
    Hold lock(std::int64_t userId);

    // Taken before reading the database for an entry; the put keeps the entry only when nothing
    // was forgotten since (the read might predate that change's commit).
    std::uint64_t stamp() const;

    // The account whose live key has this hash.
    std::optional<std::int64_t> userByKey(const std::string& keyHash) const;
    void putKey(std::uint64_t stamp, const std::string& keyHash, std::int64_t userId);

    // The player's game `gameId` as last committed (only one game per player is kept: the latest).
    std::optional<GameRow> game(std::int64_t userId, std::int64_t gameId) const;
    // `g.stored` must hold the columns as committed (loadGame, or markStored after the write).
    void putGame(std::uint64_t stamp, const GameRow& g);

    // Under the player's lock, after a change of their game made in the writer.
    void forgetGame(std::int64_t userId);
    // In a write: once it is committed (and now), the player's keys and game are forgotten.
    void forgetPlayer(StoreTx& tx, std::int64_t userId);
    // In a write: once it is committed (and now), every game is forgotten.
    void forgetGames(StoreTx& tx);

    std::size_t players() const;

private:
    void forgetPlayerNow(std::int64_t userId);
    void forgetGamesNow();
    void release(std::int64_t userId);

    // Past this many players everything is dropped and read again as players come back.
    static constexpr std::size_t kMaxPlayers = 200000;

    struct Slot {
        std::mutex m;
        int holders = 0;
    };
    std::mutex locksMutex_;
    std::unordered_map<std::int64_t, std::unique_ptr<Slot>> locks_;

    mutable std::mutex mutex_;
    std::uint64_t stamp_ = 0;
    std::unordered_map<std::string, std::int64_t> userOfKey_;
    std::unordered_map<std::int64_t, std::string> keyOfUser_;
    std::unordered_map<std::int64_t, GameRow> gameOfUser_;
};

}  // namespace zorvex::server
