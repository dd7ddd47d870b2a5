#pragma once
// A game as stored.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/storage/storage.h"

#include "game/rules/board_rules.h"

namespace zorvex::server {

class StoreTx;

enum class GameState : char {
    Playing = 'P',  // a number is pending or about to be dealt
    Lost = 'L',     // the pending number fits nowhere; an undo may reopen the round
    Over = 'O',     // lost for good
    Won = 'W',      // all 33 slots filled
};

struct GameRow {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    std::int64_t challengeId = 0;  // 0: an ordinary game
    std::string day;               // the game day it was started on; its points count there
    std::int64_t createdMs = 0;
    std::int64_t updatedMs = 0;
    std::string seed;
    std::int64_t draws = 0;        // numbers dealt so far
    rules::Board board{};          // 0 = empty
    int pending = 0;               // the number waiting to be placed, 0 for none
    bool pendingInSpeed = false;   // dealt while a speed play ran
    GameState state = GameState::Playing;
    int undosUsed = 0;
    bool freeUndoUsed = false;     // for the pending loss
    std::int64_t speedOfferMs = 0; // a tile ending in 33 offers speed play until then
    std::int64_t speedEndMs = 0;   // end of the running (or last) speed play
    bool speedUsed = false;
    int freeSpeed = 0;             // 0 not earned, 1 pending, 2 used
    int score = 0;
    int bonus = 0;
    int points = 0;
    bool counted = false;          // points are in the day total
    bool jackpot = false;
    int lastTile = 0;              // the slot (1..33) of the last placement; 0 after a spin without one
    std::string lastAnswer;        // the answer to that request, for a repeated one
    bool foreseen = false;         // another account had seen one of this round's numbers first
    std::int64_t dealtMs = 0;      // when the last number was dealt
    std::string lastPaid;          // "undo" or "speedplay" when that was the last change, else ""
    std::string lastPaidAnswer;    // its answer, for a repeated request
    // The columns as loaded: saveGame writes only those that changed since (empty: all of them).
    std::vector<SqlValue> stored;

    int undoCost() const { return undosUsed + 1; }
    bool undoPossible() const { return state == GameState::Lost && undosUsed < rules::MAX_UNDOS; }
};

// Inside a write: the row stays locked until the commit.
std::optional<GameRow> loadGame(StoreTx& tx, std::int64_t id);
// The user's games still in play ("newgame" ends them).
std::vector<std::int64_t> openGameIds(StoreTx& tx, std::int64_t userId);
std::int64_t insertGame(StoreTx& tx, const GameRow& g);
void saveGame(StoreTx& tx, const GameRow& g);
// A move decided outside the writer over a kept copy of the row (player_cache.h): writes the
// columns that differ from `g.stored`, only while the row still is what was kept (its state,
// number of draws, pending number, undos, speed play and last change, an ordinary game) and the
// player still holds the key whose hash is `keyHash`. Returns false, writing nothing, when not.
bool saveGameChecked(StoreTx& tx, const GameRow& g, const std::string& keyHash);
// After the write of `g` is committed: what it now holds becomes what saveGame compares with.
void markStored(GameRow& g);
// The new-game chain a game was made for ("request_key" of "newgame"; empty: none).
void setGameRequestKey(StoreTx& tx, std::int64_t id, const std::string& requestKey);
// The latest game of this user made for that chain.
std::optional<std::int64_t> findGameByRequestKey(StoreTx& tx, std::int64_t userId, const std::string& requestKey);

}  // namespace zorvex::server
