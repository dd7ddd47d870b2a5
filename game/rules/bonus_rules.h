#pragma once
// The bonus-zone computation, shared by the client (zone strip, summary, header total) and the
// reference server (a round's points). Plain functions over the day's zone list.
#include <optional>
#include <span>

#include "net/records/bonus_zone.h"

namespace zorvex::rules {

// The result of a bonus computation: the zone's index in the list (-1 for no zone), the bonus
// points (may be negative for a percentage zone when the player is ahead of the reference), and
// the zone itself (null for no zone; points into the list passed in).
struct BonusPoints {
    int index = -1;
    int points = 0;
    const BonusZone* zone = nullptr;
};

// The last zone whose threshold is at most `score`, or -1 (an empty list, or a score below
// every threshold).
int findZoneIndex(std::span<const BonusZone> zones, int score);

// Bonus points for the round score `score`. `index` names the zone, -1 finds it for `score`.
// `dailyBefore` is the player's day total before this round (b) and `reference` today's
// reference score (L, see referenceScore). An empty list, an index out of range or a score below
// every zone gives no zone and 0 points.
BonusPoints getBonusZonePoints(std::span<const BonusZone> zones, int score, int index, int dailyBefore,
                               int reference);

// Today's leader as the first row of today's board shows it.
struct TodayLeader {
    int userId = 0;
    int score = 0;
};

// L: 0 without a leader (no feed or an empty today list); the player's own `dailyBefore` when the
// leader is the player; otherwise the leader's score.
int referenceScore(const std::optional<TodayLeader>& leader, int userId, int dailyBefore);

// How a zone is shown.
enum class ZoneKind { Plain = 1, Multiplier = 2, Rocket = 3 };
int displayMultiplier(const BonusZone& zone);
float displayFraction(const BonusZone& zone);
// Rocket when the display fraction is above 0 or the score is 33; otherwise multiplier when the
// display multiplier is above 1; otherwise plain.
ZoneKind zoneKind(const BonusZone& zone, int score);

}  // namespace zorvex::rules
