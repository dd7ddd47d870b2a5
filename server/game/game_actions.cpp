#include <limits>
#include <memory>

#include "game/rules/board_rules.h"
#include "game/rules/bonus_rules.h"
#include "platform/log.h"
#include "server/core/random.h"
#include "server/core/services.h"
#include "server/game/game.h"
#include "server/game/prizes.h"
#include "server/http/router.h"
#include "server/storage/storage.h"
#include "server/tables/ad_rewards.h"
#include "server/tables/games.h"
#include "server/tables/player_cache.h"
#include "server/tables/scores.h"
#include "server/tables/users.h"

namespace zorvex::server {

namespace {

constexpr std::int64_t kMaxId = std::numeric_limits<std::int64_t>::max();

json rankingRow(const BoardRow& b, const Calendar& calendar) {
    json row = json::_array();
    row._push(std::to_string(b.userId));
    row._push(std::to_string(b.lastGame));
    row._push(std::to_string(b.score));
    row._push(calendar.localTime(b.updatedMs));
    row._push(std::to_string(b.rank));
    row._push(b.username);
    row._push(b.profileImage);
    return row;
}

// Forgets the player's kept game when it goes out of scope: the request changed it in the writer.
struct ForgetGame {
    PlayerCache* cache;
    std::int64_t userId;
    ~ForgetGame() { cache->forgetGame(userId); }
};

class GameActions {
public:
    explicit GameActions(Services& s) : s_(s) {}

    // Runs `fn` under the lock of the player whose key the form carries, when this server keeps
    // players in memory, and forgets that player's kept game after it (the game actions that run
    // in the writer change it there). A key nobody holds runs without a lock: `fn` refuses it.
    template <class Fn>
    auto asPlayer(const Form& form, Fn&& fn) {
        PlayerCache* cache = s_.players;
        std::optional<std::int64_t> userId;
        if (cache) userId = knownUser(*cache, form);
        if (!userId) return fn();
        const PlayerCache::Hold hold = cache->lock(*userId);
        const ForgetGame forget{cache, *userId};
        return fn();
    }

    // The account of the form's key, from the cache or else read (and kept).
    std::optional<std::int64_t> knownUser(PlayerCache& cache, const Form& form) {
        const auto key = form.get("user_key");
        if (!key || !isWellFormedKey(*key)) return std::nullopt;
        const std::string hash = keyHash(*key);
        if (auto id = cache.userByKey(hash)) return id;
        const std::uint64_t stamp = cache.stamp();
        std::optional<std::int64_t> id;
        s_.storage.read([&](StoreTx& tx) {
            if (auto user = findUserByKey(tx, *key)) id = user->id;
        });
        if (id) cache.putKey(stamp, hash, *id);
        return id;
    }

    Answer newgame(const ActionRequest& r) {
        json data = json::_object();
        s_.storage.write([&](StoreTx& tx) {
            const UserRow user = requireUser(tx, r.form);
            const auto challenge = r.form.optionalInteger("challenge_id", 1, kMaxId);
            const std::string requestKey = r.form.optionalText("request_key", 64).value_or("");
            const std::int64_t now = s_.clock.nowMs();
            // The same chain asks again because its answer was lost: the game it already made,
            // while its first number still waits. Never a second game for one chain.
            if (!requestKey.empty()) {
                if (const auto id = findGameByRequestKey(tx, user.id, requestKey)) {
                    const std::optional<GameRow> made = loadGame(tx, *id);
                    if (!made || made->draws != 1 || made->state != GameState::Playing || made->pending == 0 ||
                        made->challengeId != challenge.value_or(0))
                        throw ApiError(ERROR_INVALID_GAME, "This game has already started.");
                    data._set("gameId", made->id);
                    data._set("value", made->pending);
                    if (made->speedOfferMs > now) data._set("speedplay", isoUtc(made->speedOfferMs));
                    data._set("today", todayStanding(tx, user.id, made->day));
                    return;
                }
            }
            endOpenGames(tx, user, now);
            GameRow g;
            g.userId = user.id;
            g.day = s_.calendar.dayOf(now);
            g.createdMs = g.updatedMs = now;
            if (challenge) {
                if (!s_.challengeSeed) throw ApiError(ERROR_INVALID_GAME, "Challenge not available.");
                g.challengeId = *challenge;
                g.seed = s_.challengeSeed(tx, user.id, *challenge);
            } else {
                g.seed = GameNumbers::newSeed();
            }
            checkForeseen(&tx, g);
            g.pending = s_.drawNumber(g.seed, g.draws++);
            g.dealtMs = now;
            if (g.pending % 100 == 33) g.speedOfferMs = now + offerMs();
            g.id = insertGame(tx, g);
            if (!requestKey.empty()) setGameRequestKey(tx, g.id, requestKey);
            tx.exec("UPDATE users SET games_played = games_played + 1 WHERE id = ?", {user.id});
            data._set("gameId", g.id);
            data._set("value", g.pending);
            if (g.speedOfferMs > now) data._set("speedplay", isoUtc(g.speedOfferMs));
            // The rounds just closed count on their own days: a round opened yesterday adds nothing here.
            data._set("today", todayStanding(tx, user.id, g.day));
        });
        return Answer::data(data);
    }

    Answer getnumber(const ActionRequest& r) {
        std::optional<std::int64_t> tile;
        auto parse = [&] { tile = readTile(r.form); };
        auto rule = [&](GameRow& g, std::int64_t userId, std::int64_t now, bool& changed) {
            return play(nullptr, g, userId, tile, now, changed);
        };
        return keptOrInWriter(r, parse, rule, [&] { return getnumberInWriter(r); });
    }

    // A request whose rule changes only the player's game row (`rule(g, userId, now, changed)`,
    // throwing NeedsWriter where it needs more): decided on this thread over the kept row, under
    // the player's lock, and the writer only writes the row's changed columns. Made in the writer
    // (`inWriter`) as before when there is no cache, the key or game is not one the cache can vouch
    // for, the game is over or a challenge round, or the rule needs the database. `parse` reads
    // the request's own fields once the key is known.
    template <class Parse, class Rule, class InWriter>
    Answer keptOrInWriter(const ActionRequest& r, Parse&& parse, Rule&& rule, InWriter&& inWriter) {
        PlayerCache* cache = s_.players;
        const std::optional<std::int64_t> userId = cache ? knownUser(*cache, r.form) : std::nullopt;
        if (!userId) return inWriter();  // the writer refuses the key (or there is no cache)
        const std::string hash = keyHash(*r.form.get("user_key"));
        parse();
        const std::int64_t gameId = r.form.integer("game_id", 0, kMaxId);
        const PlayerCache::Hold hold = cache->lock(*userId);
        auto inWriterForgetting = [&] {
            const ForgetGame forget{cache, *userId};
            return inWriter();
        };
        std::optional<GameRow> kept = cache->game(*userId, gameId);
        if (!kept) {
            const std::uint64_t stamp = cache->stamp();
            s_.storage.read([&](StoreTx& tx) { kept = loadGame(tx, gameId); });
            if (!kept || kept->userId != *userId) return inWriterForgetting();
            cache->putGame(stamp, *kept);
        }
        if (kept->state != GameState::Playing || kept->challengeId != 0) return inWriterForgetting();
        GameRow g = *kept;
        Answer answer;
        bool changed = false;
        try {
            answer.body = rule(g, *userId, s_.clock.nowMs(), changed);
        } catch (const NeedsWriter&) {
            return inWriterForgetting();
        }
        if (!changed) return answer;  // answered again from the committed row
        const std::uint64_t stamp = cache->stamp();
        bool current = false;
        try {
            s_.storage.write([&](StoreTx& tx) { current = saveGameChecked(tx, g, hash); });
        } catch (...) {
            cache->forgetGame(*userId);  // the database holds what it held: read it again
            throw;
        }
        if (!current) {
            // Changed on another path after all (or the key was replaced): made again from the database.
            Log::warning("game: a kept game was not the stored one; the request is made again from the database");
            return inWriterForgetting();
        }
        markStored(g);
        cache->putGame(stamp, g);
        return answer;
    }

    Answer getnumberInWriter(const ActionRequest& r) {
        std::string body;
        s_.storage.write([&](StoreTx& tx) {
            const UserRow user = requireUser(tx, r.form);
            const auto tile = readTile(r.form);
            const std::int64_t now = s_.clock.nowMs();
            GameRow g = requireGame(tx, r.form, user, now);
            bool changed = false;
            body = play(&tx, g, user.id, tile, now, changed);
            if (changed) saveGame(tx, g);
        });
        Answer a;
        a.body = body;
        return a;
    }

    Answer undo(const ActionRequest& r) {
        std::string body;
        s_.storage.write([&](StoreTx& tx) {
            const UserRow user = requireUser(tx, r.form);
            const std::int64_t now = s_.clock.nowMs();
            GameRow g = requireGame(tx, r.form, user, now);
            // The same undo sent again (its answer was lost on the way): answered again, charged once.
            if (g.lastPaid == "undo") {
                body = g.lastPaidAnswer;
                return;
            }
            if (!g.undoPossible()) throw ApiError(ERROR_USING_UNDO, "No undo is possible now.");
            refuseUndoOfDecidedChallenge(tx, g);
            const int cost = g.undoCost();
            if (user.undos < cost) throw ApiError(ERROR_NO_UNDOS, "You do not have enough undos.");
            if (!takeUndos(tx, user.id, cost)) throw ApiError(ERROR_NO_UNDOS, "You do not have enough undos.");
            json data = json::_object();
            data._set("undos", user.undos - cost);
            g.lastPaid = "undo";
            g.lastPaidAnswer = envelope(data);
            body = g.lastPaidAnswer;
            g.undosUsed += 1;
            g.pending = 0;  // the losing number is discarded
            g.pendingInSpeed = false;
            g.freeUndoUsed = false;
            g.state = GameState::Playing;
            g.lastAnswer.clear();
            g.updatedMs = now;
            saveGame(tx, g);
        });
        Answer a;
        a.body = body;
        return a;
    }

    Answer freeUndo(const ActionRequest& r) {
        s_.storage.write([&](StoreTx& tx) {
            const UserRow user = requireUser(tx, r.form);
            GameRow g = requireGame(tx, r.form, user, s_.clock.nowMs());
            if (!g.undoPossible() || g.freeUndoUsed) throw ApiError(ERROR_ADDING_UNDO, "No free undo is available now.");
            refuseUndoOfDecidedChallenge(tx, g);
            const auto cost = static_cast<std::int64_t>(g.undoCost());
            // Only on the ad network's signed word that an advertisement was shown for it.
            claimAdReward(tx, s_, r.form, user, cost);
            tx.exec("UPDATE users SET undos = undos + ?, granted_free_undos = granted_free_undos + ? WHERE id = ?",
                    {cost, cost, user.id});
            g.freeUndoUsed = true;
            g.updatedMs = s_.clock.nowMs();
            saveGame(tx, g);
        });
        return Answer::data(json::_string("OK"));
    }

    // The last round of a challenge settles it as it ends: an undo bought after that would cost the
    // player undos and change nothing, so it is refused before anything is charged.
    void refuseUndoOfDecidedChallenge(StoreTx& tx, const GameRow& g) {
        if (g.challengeId != 0 && s_.challengeDecided && s_.challengeDecided(tx, g.challengeId)) {
            throw ApiError(ERROR_USING_UNDO, "This challenge is already decided, so an undo cannot change it.");
        }
    }

    Answer speedplay(const ActionRequest& r) {
        auto rule = [&](GameRow& g, std::int64_t, std::int64_t now, bool& changed) { return startSpeedPlay(g, now, changed); };
        return keptOrInWriter(r, [] {}, rule, [&] { return speedplayInWriter(r); });
    }

    Answer speedplayInWriter(const ActionRequest& r) {
        std::string body;
        s_.storage.write([&](StoreTx& tx) {
            const UserRow user = requireUser(tx, r.form);
            const std::int64_t now = s_.clock.nowMs();
            GameRow g = requireGame(tx, r.form, user, now);
            bool changed = false;
            body = startSpeedPlay(g, now, changed);
            if (changed) saveGame(tx, g);
        });
        Answer a;
        a.body = body;
        return a;
    }

private:
    // A move that needs the database (a round end, a challenge round's numbers) met where there is none.
    struct NeedsWriter {};

    // The rules of "speedplay" on `g`: returns the answer and sets `changed` when `g` is to be saved.
    std::string startSpeedPlay(GameRow& g, std::int64_t now, bool& changed) {
        changed = false;
        // The same start sent again: the window it opened, not a refusal. Once that window is
        // over, a start is a new one (a free speed play saved for later, begun before the next spin).
        if (g.lastPaid == "speedplay" && g.speedEndMs > now) return g.lastPaidAnswer;
        if (g.state != GameState::Playing) throw ApiError(ERROR_GAME_OVER, "This round is over.");
        if (g.speedOfferMs > now) {
            g.speedOfferMs = 0;  // the tile-ending-in-33 offer is taken first; a free one stays
        } else if (g.freeSpeed == 1) {
            g.freeSpeed = 2;
        } else {
            throw ApiError(ERROR_INVALID_SPEEDPLAY, "No speed play is available.");
        }
        g.speedEndMs = now + static_cast<std::int64_t>(s_.config.speedSeconds) * 1000;
        g.speedUsed = true;
        json data = json::_object();
        data._set("value", isoUtc(g.speedEndMs));
        g.lastPaid = "speedplay";
        g.lastPaidAnswer = envelope(data);
        g.updatedMs = now;
        changed = true;
        return g.lastPaidAnswer;
    }

    // Any whole number is read; one that names no slot is a refused tile like any other.
    static std::optional<std::int64_t> readTile(const Form& form) {
        const auto tile = form.optionalInteger("tile", std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        if (tile && (*tile < 1 || *tile > rules::SLOT_COUNT)) throw ApiError(ERROR_INVALID_MOVE, "There is no such tile.");
        return tile;
    }

    // The rules of one "getnumber" on `g`: returns the answer and sets `changed` when `g` is to be
    // saved (not for a request answered again). `tx` null: decided without the database, throwing
    // NeedsWriter where the database is needed.
    std::string play(StoreTx* tx, GameRow& g, std::int64_t userId, std::optional<std::int64_t> tile, std::int64_t now,
                     bool& changed) {
        changed = false;
        // The same placement sent again (its answer was lost on the way): answer it again.
        if (tile && *tile == g.lastTile && !g.lastAnswer.empty() && rules::isFilled(g.board[static_cast<std::size_t>(*tile - 1)])) {
            return g.lastAnswer;
        }
        // The same spin sent again: while the number it dealt still waits to be placed, or the
        // loss it ended with still stands, answer it again.
        if (!tile && g.lastTile == 0 && !g.lastAnswer.empty() &&
            (g.state != GameState::Playing || (g.pending != 0 && !rules::checkLose(g.board, g.pending).lost))) {
            return g.lastAnswer;
        }
        if (g.state != GameState::Playing) throw ApiError(ERROR_GAME_OVER, "This round is over.");
        // No person spins faster than the client shows a number: a scripted spin is refused
        // before anything is placed or dealt. (A clock that went back refuses nothing.)
        if (now >= g.dealtMs && now - g.dealtMs < s_.config.minSpinIntervalMs) {
            throw ApiError(ERROR_SPIN_TOO_FAST, "You are spinning too fast. Please wait a moment.");
        }
        g.lastPaid.clear();  // a later "undo" or "speedplay" is a new request, not a repeat
        g.lastPaidAnswer.clear();
        json data = json::_object();
        if (tile) {
            const int index = static_cast<int>(*tile) - 1;
            if (g.pending == 0) throw ApiError(ERROR_INVALID_MOVE, "There is no tile to place.");
            if (!rules::canPlace(g.board, index, g.pending)) {
                throw ApiError(ERROR_INVALID_MOVE, "That tile cannot go there.");
            }
            g.board[static_cast<std::size_t>(index)] = g.pending;
            g.pending = 0;
            g.pendingInSpeed = false;
            g.score = rules::filledCount(g.board);
            g.lastTile = static_cast<int>(*tile);
            if (g.score == rules::SLOT_COUNT) {
                if (!tx) throw NeedsWriter{};
                win(*tx, g, userId, now, data);
                g.lastAnswer = envelope(data);
                g.updatedMs = now;
                changed = true;
                return g.lastAnswer;
            }
        } else if (g.pending != 0) {
            if (!rules::checkLose(g.board, g.pending).lost) {
                throw ApiError(ERROR_INVALID_MOVE, "Place your tile first.");
            }
            g.pending = 0;  // it fits nowhere (dealt during a speed play): discard it
        }
        deal(tx, g, userId, now, data);
        // The free speed play earned at the 9th tile rides on the first answer the board reads
        // it from: one that ends the round (a loss) does not carry it, so after an undo the
        // next placement does.
        if (tile && g.score >= s_.config.freeSpeedAtScore && g.freeSpeed == 0 && !data.has("status")) {
            g.freeSpeed = 1;
            data._set("freespeed", 1);
        }
        if (!tile) g.lastTile = 0;  // the last answer is a spin's
        g.lastAnswer = envelope(data);
        g.updatedMs = now;
        changed = true;
        return g.lastAnswer;
    }

    std::int64_t offerMs() const { return static_cast<std::int64_t>(s_.config.speedOfferSeconds) * 1000; }

    static std::string envelope(const json& data) {
        json doc = json::_object();
        doc._set("data", data);
        return doc.stringify();
    }

    GameRow requireGame(StoreTx& tx, const Form& form, const UserRow& user, std::int64_t now) {
        const std::int64_t id = form.integer("game_id", 0, kMaxId);
        auto g = loadGame(tx, id);
        // Someone else's game reads exactly like a missing one.
        if (!g || g->userId != user.id) throw ApiError(ERROR_GAME_NOT_FOUND, "Game not found.");
        // A lost round closes at the end of its game day (the day close also writes it so).
        if (g->state == GameState::Lost && g->day < s_.calendar.dayOf(now)) g->state = GameState::Over;
        return *g;
    }

    // A challenge round deals the same numbers to both players. A round that is dealt a number
    // another account has already been dealt (it plays after the opponent, or behind them) is
    // marked for good: it can still win the challenge, never the jackpot or the day's board.
    void checkForeseen(StoreTx* tx, GameRow& g) {
        if (g.challengeId == 0 || g.foreseen) return;
        if (!tx) throw NeedsWriter{};
        g.foreseen = tx->one("SELECT 1 FROM games WHERE seed = ? AND challenge_id IS NOT NULL AND user_id != ? "
                            "AND draws > ? LIMIT 1",
                            {g.seed, g.userId, g.draws})
                         .has_value();
    }

    // Deals the next number and decides what it means.
    void deal(StoreTx* tx, GameRow& g, std::int64_t userId, std::int64_t now, json& data) {
        const bool speedRunning = g.speedEndMs > now;
        checkForeseen(tx, g);
        const int n = s_.drawNumber(g.seed, g.draws++);
        g.dealtMs = now;
        g.pending = n;
        g.pendingInSpeed = speedRunning;
        data._set("value", n);
        const bool lost = rules::checkLose(g.board, n).lost;
        if (lost && !speedRunning) {
            if (!tx) throw NeedsWriter{};  // the round ends: its points, the day's board
            if (g.undosUsed < rules::MAX_UNDOS) {
                g.state = GameState::Lost;
                g.freeUndoUsed = false;
                data._set("status", "L");
                data._set("undos", g.undoCost());
            } else {
                g.state = GameState::Over;
                data._set("status", "L");
            }
            finish(*tx, g, userId, now);
            statusExtras(*tx, g, userId, data);
            return;
        }
        if (n % 100 == 33 && !lost) g.speedOfferMs = now + offerMs();
        if (speedRunning) {
            data._set("speedplay", isoUtc(g.speedEndMs));
        } else if (g.speedOfferMs > now && n % 100 == 33) {
            data._set("speedplay", isoUtc(g.speedOfferMs));
        }
    }

    // A round left unfinished (the player ended it from the menu) counts with the tiles placed
    // when the next round starts.
    void endOpenGames(StoreTx& tx, const UserRow& user, std::int64_t now) {
        for (const std::int64_t id : openGameIds(tx, user.id)) {
            GameRow g = *loadGame(tx, id);
            if (rules::filledCount(g.board) > 0 || g.counted) finish(tx, g, user.id, now);
            g.state = GameState::Over;
            g.pending = 0;
            g.updatedMs = now;
            saveGame(tx, g);
        }
    }

    void win(StoreTx& tx, GameRow& g, std::int64_t userId, std::int64_t now, json& data) {
        g.state = GameState::Won;
        g.jackpot = g.undosUsed == 0 && !g.speedUsed && !g.foreseen;
        finish(tx, g, userId, now);
        if (g.jackpot) {
            tx.exec("INSERT OR IGNORE INTO winners (type, period, user_id, game_id, score, amount, claim_code, added_ms) "
                    "VALUES ('super', ?, ?, ?, ?, ?, ?, ?)",
                    {"game-" + std::to_string(g.id), userId, g.id, static_cast<std::int64_t>(g.points),
                     formatAmount(prizeAmount(s_.config, "jackpot")), randomCode(12), now});
            Log::log("game: instant jackpot won");
        }
        data._set("status", "W");
        data._set("value", 0);
        statusExtras(tx, g, userId, data);
    }

    // The round ended: its points are score + bonus, and replace what it counted before. A
    // foreseen round's points go to its challenge only; what it counted before it was foreseen
    // leaves the day's total.
    void finish(StoreTx& tx, GameRow& g, std::int64_t userId, std::int64_t now) {
        g.score = rules::filledCount(g.board);
        syncRanking(tx, s_.rankings, g.day);
        const DayStanding before = dayStanding(tx, s_.rankings, g.day, userId);
        const std::int64_t b = before.total - (g.counted ? g.points : 0);
        std::optional<rules::TodayLeader> leader;
        if (auto top = dayLeader(tx, g.day)) leader = rules::TodayLeader{static_cast<int>(top->userId), static_cast<int>(top->score)};
        const int L = rules::referenceScore(leader, static_cast<int>(userId), static_cast<int>(b));
        const auto bonus = rules::getBonusZonePoints(s_.config.zones, g.score, -1, static_cast<int>(b), L);
        const int points = g.score + bonus.points;
        if (g.foreseen) {
            if (g.counted) addDayPoints(tx, s_.rankings, g.day, userId, -g.points, g.id, now);
            g.counted = false;
        } else {
            const std::int64_t delta = points - (g.counted ? g.points : 0);
            // A reopened round that ends with the points it already had leaves the total, and the
            // time it was reached (which breaks ties), as they were.
            if (delta != 0 || !g.counted) addDayPoints(tx, s_.rankings, g.day, userId, delta, g.id, now);
            g.counted = true;
        }
        g.bonus = bonus.points;
        g.points = points;
        if (g.challengeId && s_.challengeRoundEnded) s_.challengeRoundEnded(tx, g.id, userId, g.challengeId, points);
    }

    // The player's total and rank on `day`'s board as it stands now: {"score","rank"}.
    json todayStanding(StoreTx& tx, std::int64_t userId, const std::string& day) {
        syncRanking(tx, s_.rankings, day);
        const DayStanding me = dayStanding(tx, s_.rankings, day, userId);
        json today = json::_object();
        today._set("score", me.total);
        today._set("rank", me.rank);
        return today;
    }

    // What an answer that ends a round adds: the day's standing (with whether this round's points
    // are in it: a foreseen round's are not), the day's leader and the player's neighbours.
    void statusExtras(StoreTx& tx, const GameRow& g, std::int64_t userId, json& data) {
        json today = todayStanding(tx, userId, g.day);
        today._set("counted", g.counted);
        data._set("today", today);
        json top = json::_object();
        const auto leader = dayLeader(tx, g.day);
        top._set("user_id", leader ? leader->userId : 0);
        top._set("score", leader ? leader->score : 0);
        data._set("today_top", top);
        json ranking = json::_array();
        for (const auto& row : neighbourhood(tx, s_.rankings, g.day, userId)) ranking._push(rankingRow(row, s_.calendar));
        data._set("ranking", ranking);
    }

    Services& s_;
};

}  // namespace

void registerGameActions(Router& router, Services& services) {
    auto game = std::make_shared<GameActions>(services);
    const std::string script = "actions/game.php";
    // Each under the player's lock.
    auto bind = [&](const char* name, Answer (GameActions::*fn)(const ActionRequest&)) {
        router.action(script, name, AnswerStyle::Envelope, [game, fn](const ActionRequest& r) {
            return game->asPlayer(r.form, [&] { return ((*game).*fn)(r); });
        });
    };
    // These two take the player's lock themselves.
    router.action(script, "getnumber", AnswerStyle::Envelope, [game](const ActionRequest& r) { return game->getnumber(r); });
    router.action(script, "speedplay", AnswerStyle::Envelope, [game](const ActionRequest& r) { return game->speedplay(r); });
    bind("newgame", &GameActions::newgame);
    bind("undo", &GameActions::undo);
    bind("free_undo", &GameActions::freeUndo);
    // An account merged away takes its key with it, and its games move to the other account.
    if (services.players) {
        services.accountMerges.push_back([players = services.players](StoreTx& tx, std::int64_t from, std::int64_t into) {
            players->forgetPlayer(tx, from);
            players->forgetPlayer(tx, into);
        });
    }
}

}  // namespace zorvex::server
