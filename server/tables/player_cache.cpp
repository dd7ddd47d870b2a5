/*
 * Holds live keys and current games in maps under one mutex, and the per-player locks in a map
 * under another. A reader takes stamp(), reads the database and puts the result with that stamp;
 * forgetting a player or all games raises the stamp, so a put based on an earlier read is dropped.
 */
#include "server/tables/player_cache.h"

#include "server/storage/storage.h"

namespace zorvex::server {

PlayerCache::Hold::~Hold() {
    if (cache_) cache_->release(userId_);
}

PlayerCache::Hold PlayerCache::lock(std::int64_t userId) {
    Slot* slot = nullptr;
    {
        std::lock_guard lock(locksMutex_);
        auto& s = locks_[userId];
        if (!s) s = std::make_unique<Slot>();
        // Counted before waiting, so release() cannot erase a slot that someone still waits on.
        ++s->holders;
        slot = s.get();
    }
    // Waited for outside locksMutex_: the holder needs that mutex in release(), and would
    // otherwise never get to unlock.
    slot->m.lock();
    return Hold(this, userId);
}

void PlayerCache::release(std::int64_t userId) {
    std::lock_guard lock(locksMutex_);
    auto it = locks_.find(userId);
    it->second->m.unlock();
    // The unlock comes first because erasing the last holder's slot destroys its mutex.
    if (--it->second->holders == 0) locks_.erase(it);
}

std::uint64_t PlayerCache::stamp() const {
    std::lock_guard lock(mutex_);
    return stamp_;
}

std::optional<std::int64_t> PlayerCache::userByKey(const std::string& keyHash) const {
    std::lock_guard lock(mutex_);
    auto it = userOfKey_.find(keyHash);
    if (it == userOfKey_.end()) return std::nullopt;
    return it->second;
}

void PlayerCache::putKey(std::uint64_t stamp, const std::string& keyHash, std::int64_t userId) {
    std::lock_guard lock(mutex_);
    if (stamp != stamp_) return;
    if (userOfKey_.size() >= kMaxPlayers) {
        userOfKey_.clear();
        keyOfUser_.clear();
        gameOfUser_.clear();
        // Puts whose reads began before this clearing are refused as well, this one included.
        ++stamp_;
        return;
    }
    // One live key per account: a key this account had before is not its key any more.
    auto [it, fresh] = keyOfUser_.try_emplace(userId, keyHash);
    if (!fresh && it->second != keyHash) {
        userOfKey_.erase(it->second);
        it->second = keyHash;
    }
    userOfKey_[keyHash] = userId;
}

std::optional<GameRow> PlayerCache::game(std::int64_t userId, std::int64_t gameId) const {
    std::lock_guard lock(mutex_);
    auto it = gameOfUser_.find(userId);
    if (it == gameOfUser_.end() || it->second.id != gameId) return std::nullopt;
    return it->second;
}

void PlayerCache::putGame(std::uint64_t stamp, const GameRow& g) {
    std::lock_guard lock(mutex_);
    if (stamp != stamp_ || g.stored.empty()) return;
    if (gameOfUser_.size() >= kMaxPlayers) gameOfUser_.clear();
    gameOfUser_.insert_or_assign(g.userId, g);
}

void PlayerCache::forgetGame(std::int64_t userId) {
    std::lock_guard lock(mutex_);
    gameOfUser_.erase(userId);
}

void PlayerCache::forgetPlayerNow(std::int64_t userId) {
    std::lock_guard lock(mutex_);
    ++stamp_;
    if (auto it = keyOfUser_.find(userId); it != keyOfUser_.end()) {
        userOfKey_.erase(it->second);
        keyOfUser_.erase(it);
    }
    gameOfUser_.erase(userId);
}

void PlayerCache::forgetGamesNow() {
    std::lock_guard lock(mutex_);
    ++stamp_;
    gameOfUser_.clear();
}

void PlayerCache::forgetPlayer(StoreTx& tx, std::int64_t userId) {
    forgetPlayerNow(userId);
    // Forgotten again at commit: a read made between the two calls may have put the old row back
    // under the newer stamp.
    tx.onCommit([this, userId] { forgetPlayerNow(userId); });
}

void PlayerCache::forgetGames(StoreTx& tx) {
    forgetGamesNow();
    tx.onCommit([this] { forgetGamesNow(); });
}

std::size_t PlayerCache::players() const {
    std::lock_guard lock(mutex_);
    return userOfKey_.size();
}

}  // namespace zorvex::server
