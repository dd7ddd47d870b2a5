/*
 * Computes a round's bonus points, the reference score they depend on and how a zone is presented.
 * getBonusZonePoints takes a given zone or looks one up with findZoneIndex, then picks one formula
 * by the zone's fields and the score; its reference argument is the figure referenceScore derives
 * from the day's leader. The display functions read the same zone fields but compute no points.
 */
#include "game/rules/bonus_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zorvex::rules {
namespace {

// floor() toward minus infinity, held to the int range so a wild feed value cannot overflow.
int floorToInt(float v) {
    if (std::isnan(v)) return 0;
    // Compared as double because the largest int has no exact float value; the limits are returned
    // before the cast, which is undefined outside the int range.
    const double f = std::floor(static_cast<double>(v));
    if (f >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (f <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(f);
}

// Rounds toward zero: -2.7 is negated, floored to 2 and negated again to -2.
int truncToInt(float v) { return floorToInt(v >= 0 ? v : -std::floor(-v)); }

}  // namespace

int findZoneIndex(std::span<const BonusZone> zones, int score) {
    int found = -1;
    for (std::size_t i = 0; i < zones.size(); ++i) {
        // The scan runs to the end and keeps the last match: with thresholds 0, 10 and 20, a score
        // of 15 gives index 1.
        if (zones[i].score <= score) found = static_cast<int>(i);
    }
    return found;
}

BonusPoints getBonusZonePoints(std::span<const BonusZone> zones, int score, int index, int dailyBefore,
                               int reference) {
    if (zones.empty()) return {};
    if (index == -1) index = findZoneIndex(zones, score);
    if (index < 0 || static_cast<std::size_t>(index) >= zones.size()) return {};
    const BonusZone& zone = zones[static_cast<std::size_t>(index)];
    const int s = score;
    const int b = dailyBefore;
    const int L = reference;
    // The arithmetic is single precision on purpose: the client's figures must match the
    // server's to the point.
    long long points = 0;
    if (zone.value > 0) {
        if (zone.isPercentage) {
            // Widening L first keeps the subtraction from overflowing int. With value 0.5, L 1000,
            // b 200, s 20 and a minimum below 400, t is 400 and the bonus 380.
            float t = zone.value * static_cast<float>(static_cast<long long>(L) - b) + static_cast<float>(s > 32 ? s - 32 : 0);
            t = std::max(t, static_cast<float>(zone.minimum));
            points = static_cast<long long>(floorToInt(t)) - s;
        } else {
            points = static_cast<long long>(s) * zone.multiplier - s;
        }
    } else if (s >= 33) {
        const int x = (L > zone.minimum || zone.minimum < 1) ? L : zone.minimum;
        points = std::max(static_cast<long long>(x) - 32, 0LL);
    } else if (zone.percentage > 0) {
        // Taking at least b keeps this bonus from going negative: with no minimum, half of L 1000
        // gives 300 points when b is 200, and 0 when b is 700.
        long long c = std::max(floorToInt(zone.percentage * static_cast<float>(L)), b);
        if (zone.minimum >= 1) c = std::max<long long>(c, zone.minimum);
        points = c - b;
    } else if (zone.multiplier >= 2) {
        points = static_cast<long long>(zone.multiplier - 1) * s;
    }
    points = std::clamp<long long>(points, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return {index, static_cast<int>(points), &zone};
}

int referenceScore(const std::optional<TodayLeader>& leader, int userId, int dailyBefore) {
    if (!leader) return 0;
    if (leader->userId == userId) return dailyBefore;
    return leader->score;
}

int displayMultiplier(const BonusZone& zone) {
    if (zone.value > 0) return zone.isPercentage ? 1 : truncToInt(zone.value);
    return zone.multiplier;
}

float displayFraction(const BonusZone& zone) {
    if (zone.value > 0) return zone.isPercentage ? zone.value : 0.0f;
    return zone.percentage;
}

ZoneKind zoneKind(const BonusZone& zone, int score) {
    if (displayFraction(zone) > 0 || score == 33) return ZoneKind::Rocket;
    if (displayMultiplier(zone) > 1) return ZoneKind::Multiplier;
    return ZoneKind::Plain;
}

}  // namespace zorvex::rules
