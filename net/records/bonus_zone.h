#pragma once
// One bonus zone of the game-wide feed. Plain data: the board, the home screen's zone ladder
// and the reference server's scoring all read it.
#include <cstdint>
#include <string>

#include "platform/json/mapper.h"

namespace zorvex {

struct BonusZone {
    std::int32_t score = 0;       // the round score (filled slots) from which the zone applies
    std::string name;             // shown to the player
    std::string description;      // shown to the player
    bool isPercentage = false;    // the bonus is a share of a score rather than a multiple
    float value = 0;              // factor of a percentage zone; 0 or less selects the other rules
    std::int32_t multiplier = 0;  // score multiplier of a multiple zone
    float percentage = 0;         // share used by the non-percentage rules
    std::int32_t minimum = 0;     // lower bound of the zone's result
};

ZORVEX_FIELDS(BonusZone) {
    v("score", r.score);
    v("name", r.name);
    v("description", r.description);
    v("isPercentage", r.isPercentage);
    v("value", r.value);
    v("multiplier", r.multiplier);
    v("percentage", r.percentage);
    v("minimum", r.minimum);
}

}  // namespace zorvex
