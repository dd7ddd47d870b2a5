#pragma once
// The day's bonus zones as the game feed lists them (payload.game.config.zones, ascending by
// threshold) and the bonus computation over them for the running board. The home screen's
// zone slider and the in-game strip read the same list.
#include <optional>
#include <string>
#include <vector>

#include "game/rules/bonus_rules.h"

namespace zorvex::board {

class HomeBonusZoneControl {
public:
    HomeBonusZoneControl() = delete;
    // The zone list, or null while no game feed with a configuration is installed.
    static const std::vector<BonusZone>* bonusData();
    // The zone at `index`, or null when negative, past the end or without a list.
    static const BonusZone* GetBonusZoneData(int index);
    // The bonus for the round score `score` (`index` -1 finds the zone), with today's score
    // before the round (BoardControl::InitialDailyScore) and today's reference score.
    static rules::BonusPoints GetBonusZonePoints(int score, int index);
    // Today's reference score L for the player's day total `dailyBefore`.
    static int ReferenceScore(int dailyBefore);
};

// A zone's description for display: without the "|" break marks.
std::string ZoneDescription(const BonusZone& zone);
// The icon texture of a zone for `score`: "rocket", "multiplier<N>x", or "" for a plain zone.
std::string ZoneIcon(const BonusZone& zone, int score);
// "N0": thousands separators.
std::string FormatN0(long long value);

}  // namespace zorvex::board
