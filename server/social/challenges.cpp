// Head-to-head challenges: a wager in undos, three rounds each, the higher total takes both
// wagers. Every round k of a challenge deals the same numbers to both players.
//
// Life of a challenge (the status column):
//   REQUESTED  the challenger's wager is held; the opponent may accept or decline
//   ACTIVE     both wagers are held; rounds are being played
//   DECLINED   the opponent declined; the challenger's wager went back
//   EXPIRED    not accepted within 7 days; the challenger's wager went back in the same write
//              (clients see DECLINED with the reason EXPIRED, a status they all know). Only this
//              status reads as expired: a request past its 7 days is swept before the user record
//              and the challenge list are read, so neither shows an expiry without its refund.
//
// Turns: a player may start a round while they have started no more rounds than the other
// player has ended, and fewer than three (the client's rule, ChallengeActivePayload).
//   FINISHED   both played three rounds; the winner took both wagers (a tie gave them back)
#include <sodium.h>

#include <memory>

#include "net/records/challenge_payload.h"
#include "platform/log.h"
#include "server/core/calendar.h"
#include "server/core/random.h"
#include "server/core/services.h"
#include "server/http/router.h"
#include "server/social/social.h"
#include "server/storage/storage.h"
#include "server/tables/users.h"

namespace zorvex::server {
namespace {

const std::string kUserScript = "actions/user.php";
constexpr std::int64_t kExpiryMs = 7LL * 24 * 3600 * 1000;
constexpr std::int64_t kShownFinishedMs = 20LL * 24 * 3600 * 1000;
constexpr int kRounds = 3;
constexpr int kSuggestions = 5;

// The seed of round `round` (1..3): the challenge's seed and the round number through a keyed
// hash, so both players of a round share it and no round's numbers tell another's.
std::string roundSeed(const std::string& challengeSeedHex, int round) {
    ensureSodium();
    unsigned char key[32];
    std::size_t keyLen = 0;
    if (sodium_hex2bin(key, sizeof key, challengeSeedHex.data(), challengeSeedHex.size(), nullptr, &keyLen, nullptr) != 0 ||
        keyLen != sizeof key) {
        throw StorageError("a challenge seed is damaged");
    }
    const std::string message = "challenge round " + std::to_string(round);
    unsigned char out[32];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(message.data()), message.size(), key,
                       sizeof key);
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, out, sizeof out);
    return hex;
}

struct ChallengeRow {
    std::int64_t id = 0;
    std::int64_t challenger = 0;
    std::int64_t opponent = 0;
    std::int64_t wager = 0;
    std::string status;
    std::string seed;
    std::int64_t createdMs = 0;
    std::int64_t winner = 0;
    std::int64_t challengerGift = 0;  // parts of the held wagers that came from a starting gift
    std::int64_t opponentGift = 0;
    std::int64_t challengerForfeit = 0;  // parts that go back to nobody (a merged-away gift)
    std::int64_t opponentForfeit = 0;
};

// Pays `amount` (a returned wager, or both wagers to the winner) to one side of the challenge:
// the part of that side's wager that came from its starting gift goes back to the gift, a
// forfeit part goes to nobody.
void payOut(StoreTx& tx, const ChallengeRow& c, std::int64_t user, std::int64_t amount) {
    const bool challenger = user == c.challenger;
    returnUndos(tx, user, amount - (challenger ? c.challengerForfeit : c.opponentForfeit),
                challenger ? c.challengerGift : c.opponentGift);
}

std::optional<ChallengeRow> loadChallenge(StoreTx& tx, std::int64_t id) {
    auto r = tx.one("SELECT id, challenger_id, opponent_id, wager, status, seed, created_ms, winner_id, challenger_gift, "
                    "opponent_gift, challenger_forfeit, opponent_forfeit FROM challenges WHERE id = ?",
                    {id});
    if (!r) return std::nullopt;
    return ChallengeRow{r->i64(0), r->i64(1), r->i64(2),  r->i64(3),  r->text(4),  r->text(5),
                        r->i64(6), r->i64(7), r->i64(8), r->i64(9), r->i64(10), r->i64(11)};
}

class Challenges {
public:
    explicit Challenges(Services& s) : s_(s) {}

    std::string today() const { return s_.calendar.dayOf(s_.clock.nowMs()); }

    // Expires old requests in a transaction of its own, so that a refused action that follows
    // cannot undo the refunds. Looked for in a read first: most calls find nothing due and then
    // cost no write. Whichever server or pass gets to a request first expires it; the others
    // find it no longer REQUESTED.
    void sweep() {
        const std::int64_t cutoff = s_.clock.nowMs() - kExpiryMs;
        bool due = false;
        s_.storage.read([&](StoreTx& tx) {
            due = tx.one("SELECT id FROM challenges WHERE status = 'REQUESTED' AND created_ms <= ? LIMIT 1", {cutoff})
                      .has_value();
        });
        if (due) s_.storage.write([&](StoreTx& tx) { expire(tx); });
    }

    // Gives back the wagers of requests nobody accepted within 7 days.
    void expire(StoreTx& tx) {
        const std::int64_t cutoff = s_.clock.nowMs() - kExpiryMs;
        const auto due = tx.query("SELECT id, challenger_id FROM challenges WHERE status = 'REQUESTED' AND created_ms <= ?",
                                  {cutoff});
        if (due.empty()) return;
        // The challengers' rows before the challenges' (the order every challenge write keeps).
        std::vector<std::int64_t> challengers;
        for (const auto& row : due) challengers.push_back(row.i64(1));
        lockUsers(tx, challengers);
        for (const auto& row : due) {
            if (tx.exec("UPDATE challenges SET status = 'EXPIRED', answered_ms = ? WHERE id = ? AND status = 'REQUESTED'",
                        {s_.clock.nowMs(), row.i64(0)}) == 1) {
                const ChallengeRow c = *loadChallenge(tx, row.i64(0));
                payOut(tx, c, c.challenger, c.wager);
                Log::log("server: challenge " + row.text(0) + " expired");
            }
        }
    }

    // A round left before its first placement ends without points when the player starts
    // another game, and no round record is made for it; a later attempt at the challenge is
    // refused, which undoes whatever that attempt recorded. Here such rounds count with 0 points,
    // so a challenge whose six rounds are all over is settled (as is one whose settling waited,
    // see settleIfDone). Found in a read; each is then settled in a write of its own that takes
    // its two players' rows first.
    void settleAbandoned() {
        std::vector<std::int64_t> due;
        s_.storage.read([&](StoreTx& tx) {
            for (const auto& row : tx.query("SELECT id FROM challenges WHERE status = 'ACTIVE'")) {
                const auto c = loadChallenge(tx, row.i64(0));
                if (!c) continue;
                bool work = true;  // every round recorded: only the settling is left
                for (const std::int64_t user : {c->challenger, c->opponent}) {
                    if (recordedRounds(tx, c->id, user) >= kRounds) continue;
                    work = work && !unrecordedRounds(tx, c->id, user).empty();
                }
                if (work) due.push_back(c->id);
            }
        });
        for (const std::int64_t id : due) settleAbandoned(id);
    }

    void settleAbandoned(std::int64_t challengeId) {
        s_.storage.write([&](StoreTx& tx) {
            if (const auto ahead = loadChallenge(tx, challengeId)) lockUsers(tx, {ahead->challenger, ahead->opponent});
            const auto c = loadChallenge(tx, challengeId);
            if (!c || c->status != "ACTIVE") return;
            for (const std::int64_t user : {c->challenger, c->opponent}) {
                const auto games = unrecordedRounds(tx, c->id, user);
                for (std::size_t i = 0; i < games.size(); ++i) {
                    tx.exec("INSERT OR IGNORE INTO challenge_rounds (challenge_id, user_id, round, game_id, score, "
                            "ended_ms) VALUES (?, ?, ?, ?, 0, ?)",
                            {c->id, user, static_cast<std::int64_t>(i + 1), games[i].i64(0), s_.clock.nowMs()});
                }
            }
            settleIfDone(tx, *c, 0);
        });
    }

    std::int64_t recordedRounds(StoreTx& tx, std::int64_t challengeId, std::int64_t user) const {
        return tx.scalar("SELECT COUNT(*) FROM challenge_rounds WHERE challenge_id = ? AND user_id = ?", {challengeId, user});
    }

    // The player's round games when all of them are over (none when any is still being played).
    std::vector<SqlRow> unrecordedRounds(StoreTx& tx, std::int64_t challengeId, std::int64_t user) const {
        auto games = tx.query("SELECT id, state FROM games WHERE challenge_id = ? AND user_id = ? ORDER BY id LIMIT ?",
                              {challengeId, user, static_cast<std::int64_t>(kRounds)});
        bool over = games.size() == static_cast<std::size_t>(kRounds);
        for (const auto& g : games) over = over && g.text(1) != "P";
        if (!over) games.clear();
        return games;
    }

    // "challenge_request": answers the new challenge's id, or "0" when it cannot be made.
    Answer request(const ActionRequest& r) {
        std::int64_t id = 0;
        sweep();
        try {
            s_.storage.write([&](StoreTx& tx) {
                const UserRow me = requireUser(tx, r.form, "userkey", "user_key");
                const std::int64_t opponent = r.form.integer("opponent_id", 1, INT64_MAX);
                const std::int64_t wager = r.form.integer("undo_wager", 1, 1000000);
                if (opponent == me.id) throw ApiError(ERROR_INVALID_PARAMS, "a player cannot challenge themselves");
                auto other = findUserById(tx, opponent);
                if (!other) throw ApiError(ERROR_USER_NOT_FOUND, "no such opponent");
                const auto gift = takeUndos(tx, me.id, wager);
                if (!gift) throw ApiError(ERROR_NO_UNDOS, "the wager is more than the challenger's undos");
                tx.exec("INSERT INTO challenges (challenger_id, opponent_id, wager, status, seed, created_ms, challenger_gift) "
                        "VALUES (?, ?, ?, 'REQUESTED', ?, ?, ?)",
                        {me.id, opponent, wager, GameNumbers::newSeed(), s_.clock.nowMs(), *gift});
                id = tx.lastInsertId();
            });
        } catch (const ApiError& e) {
            // The client reads any answer but "0" as the new challenge's id.
            Log::log(std::string("server: challenge request refused: ") + e.what());
            return Answer::text("0");
        }
        return Answer::text(std::to_string(id));
    }

    Answer accept(const ActionRequest& r) { return answerRequest(r, true); }
    Answer decline(const ActionRequest& r) { return answerRequest(r, false); }

    // "challenges": the user's challenges and suggested opponents.
    Answer list(const ActionRequest& r) {
        json doc;
        sweep();
        s_.storage.read([&](StoreTx& tx) {
            const UserRow me = requireUser(tx, r.form);
            doc = challengeRecord(tx, me.id);
        });
        return Answer::ofJson(doc);
    }

    // The user-record members: "challenges", "challenges_played", "challenges_won".
    void fill(StoreTx& tx, std::int64_t userId, json& record) const {
        record._set("challenges", challengeRecord(tx, userId));
        record._set("challenges_played",
                    std::to_string(tx.scalar("SELECT COUNT(*) FROM challenges WHERE (challenger_id = ? OR opponent_id = ?) "
                                             "AND status = 'FINISHED'",
                                             {userId, userId})));
        record._set("challenges_won",
                    std::to_string(tx.scalar("SELECT COUNT(*) FROM challenges WHERE winner_id = ? AND status = 'FINISHED'",
                                             {userId})));
    }

    // The game engine asks for the seed of a new round; refusing throws ApiError.
    // (Expiry is left to sweep(): it changes only requests, never a challenge being played, and
    // would lock other challengers' rows after this player's.)
    std::string seedFor(StoreTx& tx, std::int64_t userId, std::int64_t challengeId) {
        auto c = loadChallenge(tx, challengeId);
        if (!c || (c->challenger != userId && c->opponent != userId)) {
            throw ApiError(ERROR_INVALID_GAME, "Challenge not available.");
        }
        if (c->status != "ACTIVE") throw ApiError(ERROR_INVALID_GAME, "This challenge is not being played.");
        // Every earlier round game of this player counts as a round, finished or abandoned.
        const auto games = tx.query("SELECT id, score FROM games WHERE challenge_id = ? AND user_id = ? ORDER BY id",
                                    {challengeId, userId});
        for (std::size_t i = 0; i < games.size(); ++i) {
            tx.exec("INSERT OR IGNORE INTO challenge_rounds (challenge_id, user_id, round, game_id, score, ended_ms) "
                    "VALUES (?, ?, ?, ?, ?, ?)",
                    {challengeId, userId, static_cast<std::int64_t>(i + 1), games[i].i64(0), games[i].i64(1),
                     s_.clock.nowMs()});
        }
        if (games.size() >= static_cast<std::size_t>(kRounds)) {
            settleIfDone(tx, *c, userId);
            throw ApiError(ERROR_GAME_OVER, "You have played every round of this challenge.");
        }
        // The turn. Mine: every round game started, the one this request just closed included;
        // theirs: the other player's rounds recorded as ended. So a round left open, a replayed or
        // a second concurrent start never gets ahead of the other player: it is refused, and the
        // refusal undoes the whole request, leaving the open round as it was. The other player's
        // rows are only read: a round of theirs ending meanwhile can only make this stricter.
        const std::int64_t other = userId == c->challenger ? c->opponent : c->challenger;
        if (!ChallengeActivePayload::mayPlayRound(static_cast<std::int64_t>(games.size()),
                                                  recordedRounds(tx, challengeId, other))) {
            throw ApiError(ERROR_INVALID_GAME,
                           "It is your opponent's turn in this challenge. You can play your next round once they have "
                           "played theirs.");
        }
        return roundSeed(c->seed, static_cast<int>(games.size()) + 1);
    }

    // The game engine tells us a round game ended (again, after an undo reopened it).
    void roundEnded(StoreTx& tx, std::int64_t gameId, std::int64_t userId, std::int64_t challengeId, int points) {
        auto c = loadChallenge(tx, challengeId);
        if (!c || c->status != "ACTIVE") return;  // settled scores do not move any more
        const std::int64_t round =
            tx.scalar("SELECT COUNT(*) FROM games WHERE challenge_id = ? AND user_id = ? AND id <= ?",
                      {challengeId, userId, gameId});
        if (round < 1 || round > kRounds) return;
        tx.exec("INSERT INTO challenge_rounds (challenge_id, user_id, round, game_id, score, ended_ms) "
                "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (challenge_id, user_id, round) "
                "DO UPDATE SET score = excluded.score, ended_ms = excluded.ended_ms",
                {challengeId, userId, round, gameId, static_cast<std::int64_t>(points), s_.clock.nowMs()});
        settleIfDone(tx, *c, userId);
    }

    // Settled (or never played any more): its rounds' scores no longer move.
    bool decided(StoreTx& tx, std::int64_t challengeId) {
        const auto c = loadChallenge(tx, challengeId);
        return !c || c->status != "ACTIVE";
    }

private:
    Answer answerRequest(const ActionRequest& r, bool accepting) {
        std::string id;
        sweep();
        try {
            s_.storage.write([&](StoreTx& tx) {
                const std::int64_t challengeId = r.form.integer("challenge_id", 1, INT64_MAX);
                // Both players' rows first (a decline pays the challenger back), then the challenge's.
                if (const auto ahead = loadChallenge(tx, challengeId);
                    ahead && ahead->opponent == peekUserId(tx, r.form, "userkey", "user_key")) {
                    lockUsers(tx, {ahead->challenger, ahead->opponent});
                }
                const UserRow me = requireUser(tx, r.form, "userkey", "user_key");
                auto c = loadChallenge(tx, challengeId);
                if (!c || c->opponent != me.id) throw ApiError(ERROR_INVALID_PARAMS, "not this player's challenge");
                if (c->status != "REQUESTED") throw ApiError(ERROR_INVALID_USE, "the challenge was already answered");
                const std::int64_t now = s_.clock.nowMs();
                // Changed only from REQUESTED: the expiry (on the lease holder, perhaps another
                // server) may have returned the wager a moment ago.
                const auto answered = [&] { throw ApiError(ERROR_INVALID_USE, "the challenge was already answered"); };
                if (accepting) {
                    const auto gift = takeUndos(tx, me.id, c->wager);
                    if (!gift) throw ApiError(ERROR_NO_UNDOS, "the opponent cannot cover the wager");
                    if (tx.exec("UPDATE challenges SET status = 'ACTIVE', answered_ms = ?, opponent_gift = ? WHERE id = ? "
                                "AND status = 'REQUESTED'",
                                {now, *gift, c->id}) != 1)
                        answered();
                } else {
                    if (tx.exec("UPDATE challenges SET status = 'DECLINED', answered_ms = ? WHERE id = ? AND status = 'REQUESTED'",
                                {now, c->id}) != 1)
                        answered();
                    payOut(tx, *c, c->challenger, c->wager);
                }
                id = std::to_string(c->id);
            });
        } catch (const ApiError& e) {
            // "null" is how the client hears that the challenge is not available.
            Log::log(std::string("server: challenge answer refused: ") + e.what());
            return Answer::text("null");
        }
        json doc = json::_object();
        doc._set("id", id);
        doc._set("status", accepting ? "ACTIVE" : "DECLINED");
        return Answer::ofJson(doc);
    }

    // Once both players have ended three rounds: the higher total takes both wagers. `caller` is
    // the player whose row the write holds already (0: the write took both players' rows first).
    void settleIfDone(StoreTx& tx, const ChallengeRow& c, std::int64_t caller) {
        if (recordedRounds(tx, c.id, c.challenger) < kRounds || recordedRounds(tx, c.id, c.opponent) < kRounds) return;
        auto totalOf = [&](std::int64_t user) {
            return tx.scalar("SELECT COALESCE(SUM(score), 0) FROM challenge_rounds WHERE challenge_id = ? AND user_id = ?",
                             {c.id, user});
        };
        const std::int64_t a = totalOf(c.challenger);
        const std::int64_t b = totalOf(c.opponent);
        const std::int64_t winner = a > b ? c.challenger : b > a ? c.opponent : 0;
        // The other player's row before the challenge's, taken at once if no other write holds
        // it. Waited for only where that keeps the one order (its id the higher, in a transaction
        // of its own): elsewhere waiting could close a circle with a write that holds it and waits
        // for the caller. Held: the periodic pass settles the challenge a moment later.
        if (caller != 0) {
            const std::int64_t other = caller == c.challenger ? c.opponent : c.challenger;
            if (!tryLockUser(tx, other)) {
                if (other < caller || tx.shared()) {
                    Log::log("server: challenge " + std::to_string(c.id) + " settles on the next pass (its other player is busy)");
                    return;
                }
                lockUsers(tx, {other});
            }
        }
        if (tx.exec("UPDATE challenges SET status = 'FINISHED', finished_ms = ?, winner_id = ? WHERE id = ? AND "
                    "status = 'ACTIVE'",
                    {s_.clock.nowMs(), winner, c.id}) != 1) {
            return;
        }
        if (winner != 0) {
            // The winner's own wager goes back as it came; the loser's is won.
            payOut(tx, c, winner, 2 * c.wager);
        } else {
            payOut(tx, c, c.challenger, c.wager);
            payOut(tx, c, c.opponent, c.wager);
        }
        Log::log("server: challenge " + std::to_string(c.id) + " settled " + std::to_string(a) + " to " + std::to_string(b));
    }

    // The status the client knows: a request nobody accepted in time reads as declined, and its
    // "reason" says it expired. Only an expiry that was made (its wager went back to the
    // challenger in the same write) reads so; the callers sweep before they read.
    static bool expired(const std::string& status) { return status == "EXPIRED"; }
    static std::string shownStatus(const std::string& status) { return expired(status) ? "DECLINED" : status; }

    json challengeRecord(StoreTx& tx, std::int64_t userId) const {
        const std::string day = today();
        const std::int64_t now = s_.clock.nowMs();
        json active = json::_array();
        const auto rows = tx.query(
            "SELECT id, challenger_id, opponent_id, wager, status, created_ms, winner_id FROM challenges "
            "WHERE (challenger_id = ? OR opponent_id = ?) AND (status IN ('REQUESTED', 'ACTIVE') OR "
            "MAX(answered_ms, finished_ms, created_ms) >= ?) ORDER BY created_ms DESC, id DESC LIMIT 50",
            {userId, userId, now - kShownFinishedMs});
        for (const auto& row : rows) {
            json c = json::_object();
            c._set("id", row.text(0));
            c._set("challenger_id", row.i64(1));
            c._set("opponent_id", row.i64(2));
            json rounds = json::_array();
            std::string gameIds;
            for (const auto& rr : tx.query("SELECT game_id, ended_ms, user_id, score FROM challenge_rounds "
                                           "WHERE challenge_id = ? ORDER BY ended_ms, game_id",
                                           {row.i64(0)})) {
                json round = json::_object();
                round._set("id", rr.text(0));
                round._set("last_move", sqlUtc(rr.i64(1)));
                round._set("user_id", rr.i64(2));
                round._set("score", rr.text(3));
                rounds._push(round);
                if (!gameIds.empty()) gameIds += ",";
                gameIds += rr.text(0);
            }
            c._set("rounds", rounds);
            c._set("winner_id", row.i64(6) != 0 ? row.text(6) : "");
            c._set("game_ids", gameIds);
            c._set("undo_wager", row.text(3));
            c._set("status", shownStatus(row.text(4)));
            c._set("reason", expired(row.text(4)) ? "EXPIRED" : "");
            c._set("created", sqlUtc(row.i64(5)));
            c._set("opponent", publicUserRecord(tx, row.i64(2), day));
            c._set("challenger", publicUserRecord(tx, row.i64(1), day));
            active._push(c);
        }
        // Suggested opponents: recently seen players with undos to wager, not already in an open
        // challenge with this user.
        json suggestions = json::_array();
        for (const auto& row : tx.query(
                 "SELECT u.id FROM users u WHERE u.id <> ? AND u.undos > 0 AND NOT EXISTS (SELECT 1 FROM challenges c "
                 "WHERE c.status IN ('REQUESTED', 'ACTIVE') AND ((c.challenger_id = ? AND c.opponent_id = u.id) OR "
                 "(c.opponent_id = ? AND c.challenger_id = u.id))) ORDER BY u.last_login_ms DESC, u.id DESC LIMIT ?",
                 {userId, userId, userId, static_cast<std::int64_t>(kSuggestions)})) {
            suggestions._push(publicUserRecord(tx, row.i64(0), day));
        }
        json doc = json::_object();
        doc._set("active", active);
        doc._set("suggestions", suggestions);
        return doc;
    }

    Services& s_;
};

}  // namespace

void registerChallengeActions(Router& router, Services& services) {
    auto ch = std::make_shared<Challenges>(services);
    auto bind = [&](const char* name, AnswerStyle style, Answer (Challenges::*fn)(const ActionRequest&)) {
        router.action(kUserScript, name, style, [ch, fn](const ActionRequest& r) { return ((*ch).*fn)(r); });
    };
    bind("challenges", AnswerStyle::Envelope, &Challenges::list);
    bind("challenge_request", AnswerStyle::Text, &Challenges::request);
    bind("challenge_accept", AnswerStyle::Text, &Challenges::accept);
    bind("challenge_decline", AnswerStyle::Text, &Challenges::decline);
    router.beforeUserRecord([ch] { ch->sweep(); });
    router.userRecordFiller([ch](StoreTx& tx, std::int64_t userId, json& record) { ch->fill(tx, userId, record); });
    services.challengeSeed = [ch](StoreTx& tx, std::int64_t userId, std::int64_t challengeId) {
        return ch->seedFor(tx, userId, challengeId);
    };
    services.challengeDecided = [ch](StoreTx& tx, std::int64_t challengeId) { return ch->decided(tx, challengeId); };
    services.periodicWork.push_back([ch] {
        ch->sweep();
        ch->settleAbandoned();
    });
    services.challengeRoundEnded = [ch](StoreTx& tx, std::int64_t gameId, std::int64_t userId, std::int64_t challengeId,
                                        int points) { ch->roundEnded(tx, gameId, userId, challengeId, points); };
}

}  // namespace zorvex::server
