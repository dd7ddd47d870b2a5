#pragma once
// What every request handler of the server reaches: settings, storage, clock, calendar, the
// confirmation-code sender and the feeds. Owned by GameServer; handlers hold a reference.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/config/config.h"
#include "server/core/calendar.h"
#include "server/core/clock.h"
#include "server/storage/storage.h"

namespace zorvex::server {

class CodeSender;
class DayRankings;
class Feeds;
class PlayerCache;

struct Services {
    const ServerConfig& config;
    Storage& storage;
    const Clock& clock;
    const Calendar& calendar;
    CodeSender& codes;
    Feeds& feeds;
    std::string publicUrl;  // base address of this server, ending in "/"

    // The number a game deals at position `index` of the sequence of its seed (default: the
    // ChaCha20 stream of GameNumbers). Tests replace it to deal a scripted sequence.
    std::function<int(const std::string& seed, std::int64_t index)> drawNumber;

    // Challenge rounds: given (tx, user id, challenge id), the seed of that round's numbers, so
    // both players of a round get the same sequence. Throws ApiError to refuse (the whole
    // request is then undone: a round the player left open stays as it was). Unset: games with
    // a challenge id are refused.
    std::function<std::string(StoreTx&, std::int64_t userId, std::int64_t challengeId)> challengeSeed;
    // Told when a challenge round ends: (tx, game id, user id, challenge id, points).
    std::function<void(StoreTx&, std::int64_t gameId, std::int64_t userId, std::int64_t challengeId, int points)>
        challengeRoundEnded;
    // Whether a challenge's result is final (settled, or no longer played): an undo in one of its
    // rounds could only take the player's undos without changing anything. Unset: never.
    std::function<bool(StoreTx&, std::int64_t challengeId)> challengeDecided;
    // Other modules' periodic work (challenge expiry), run by the server's periodic tick after
    // the day close and before the feeds are rebuilt.
    std::vector<std::function<void()>> periodicWork;
    // Run by "merge_accounts" inside its transaction, before account `from` is deleted: each
    // module moves the rows of its own tables that name `from` over to `into`.
    std::vector<std::function<void(StoreTx&, std::int64_t from, std::int64_t into)>> accountMerges;
    // The days' boards in memory (server/core/ranking.h); null: ranks are counted in SQL.
    DayRankings* rankings = nullptr;
    // Players' keys and games in play, kept while this server is its database's only writer
    // (server/tables/player_cache.h); null: every request reads them in its write.
    PlayerCache* players = nullptr;
};

}  // namespace zorvex::server
