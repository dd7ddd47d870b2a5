/*
 * A stored marker, `current_day`, tells how far the closing has come. Each run walks from that day
 * up to today, ends the day's lost rounds, records the leaders with a prize and then moves the
 * marker. Winners and marker are written through the same transaction, so they stand or fall
 * together.
 */
#include "server/game/days.h"

#include "platform/log.h"
#include "server/core/random.h"
#include "server/core/services.h"
#include "server/game/prizes.h"
#include "server/storage/storage.h"
#include "server/tables/player_cache.h"
#include "server/tables/scores.h"

namespace zorvex::server {
namespace {

void addWinner(StoreTx& tx, const std::string& type, const std::string& period, const BoardRow& row,
               const std::string& amount, std::int64_t now) {
    tx.exec("INSERT OR IGNORE INTO winners (type, period, user_id, game_id, score, amount, claim_code, added_ms) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {type, period, row.userId, row.lastGame, row.score, amount, randomCode(12), now});
}

}  // namespace

bool closePastDays(Services& s) {
    bool closed = false;
    s.storage.write([&](StoreTx& tx) { closed = closePastDays(s, tx); });
    return closed;
}

bool closePastDays(Services& s, StoreTx& tx) {
    // Read once, so all winners named in one run share the same time; the feed's query for the
    // latest winner then falls back on the higher id.
    const std::int64_t now = s.clock.nowMs();
    const std::string today = s.calendar.dayOf(now);
    bool closed = false;
    {
        auto row = tx.one("SELECT value FROM meta WHERE key = 'current_day'");
        // With no marker yet, the walk starts at today: nothing is closed and only the marker is
        // written.
        std::string day = row ? row->text(0) : today;
        int guard = 0;
        while (day < today && guard++ < 400) {
            // A lost round closes with its day: no undo reopens it later. Its points stay there.
            tx.exec("UPDATE games SET state = 'O' WHERE state = 'L' AND day = ?", {day});
            // The cache is optional; when present it must drop its games, since the update above
            // changed their state behind it.
            if (s.players) s.players->forgetGames(tx);
            // A day without players, or with a best score of 0, closes without a winner.
            if (auto leader = dayLeader(tx, day); leader && leader->score > 0) {
                addWinner(tx, "daily", day, *leader, formatAmount(prizeAmount(s.config, "daily")), now);
            }
            // A Sunday closes its week too.
            const std::string next = Calendar::addDays(day, 1);
            // For Sunday 2026-12-27 the week starts at 2026-12-21, and that Monday is the period
            // stored for the weekly winner.
            if (Calendar::weekdayOf(day) == 6) {
                const std::string weekStart = Calendar::addDays(day, -6);
                auto week = rangeBoard(tx, weekStart, day, 1);
                if (!week.empty() && week.front().score > 0) {
                    addWinner(tx, "weekly", weekStart, week.front(), formatAmount(prizeAmount(s.config, "weekly")), now);
                }
            }
            day = next;
            closed = true;
        }
        tx.exec("INSERT INTO meta (key, value) VALUES ('current_day', ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                {today});
    }
    if (closed) Log::log("game: day closed, winners named");
    return closed;
}

}  // namespace zorvex::server
