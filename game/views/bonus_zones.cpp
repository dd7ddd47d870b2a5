/*
 * Turns the feed's zone list into bonus points and display text. Each lookup starts from the list
 * that Game holds, so a returned zone points into that list and is not a copy. The points come
 * from the rules functions, which get the list, the round score and two day totals gathered here.
 * The free functions below only format a zone or a number and read no shared state.
 */
#include "game/views/bonus_zones.h"

#include "game/board/board_control.h"
#include "game/session/game.h"

namespace zorvex::board {

const std::vector<BonusZone>* HomeBonusZoneControl::bonusData() { return Game::bonusZones(); }

const BonusZone* HomeBonusZoneControl::GetBonusZoneData(int index) {
    const std::vector<BonusZone>* zones = bonusData();
    if (!zones || index < 0 || index >= static_cast<int>(zones->size())) return nullptr;
    return &(*zones)[static_cast<std::size_t>(index)];
}

int HomeBonusZoneControl::ReferenceScore(int dailyBefore) {
    const Payload& p = Game::payload();
    std::optional<rules::TodayLeader> leader;
    if (p.game && p.game->leaderboards && !p.game->leaderboards->today.empty()) {
        // Only the front entry of today's board counts as the leader. An entry without a user is
        // passed on with id 0, and an empty board leaves `leader` unset.
        const LeaderboardEntryPayload& first = p.game->leaderboards->today.front();
        leader = rules::TodayLeader{first.user ? first.user->id : 0, first.score};
    }
    return rules::referenceScore(leader, Game::userID, dailyBefore);
}

rules::BonusPoints HomeBonusZoneControl::GetBonusZonePoints(int score, int index) {
    const std::vector<BonusZone>* zones = bonusData();
    if (!zones) return {};
    // Read once, so that the day's score and the reference score derived from it agree within one
    // calculation.
    const int b = BoardControl::InitialDailyScore();
    return rules::getBonusZonePoints(*zones, score, index, b, ReferenceScore(b));
}

std::string ZoneDescription(const BonusZone& zone) {
    // The mark goes; where it was the only break between two words, a space stays.
    const std::string& d = zone.description;
    std::string out;
    for (std::size_t i = 0; i < d.size(); ++i) {
        if (d[i] != '|') {
            out += d[i];
            continue;
        }
        // "A|B" becomes "A B", while "A |B" and "A| B" keep their single space. A mark at the very
        // start or end leaves nothing behind.
        const bool spaced = (!out.empty() && out.back() == ' ') || (i + 1 < d.size() && (d[i + 1] == ' ' || d[i + 1] == '\n'));
        if (!spaced && !out.empty() && i + 1 < d.size()) out += ' ';
    }
    return out;
}

std::string ZoneIcon(const BonusZone& zone, int score) {
    switch (rules::zoneKind(zone, score)) {
        case rules::ZoneKind::Rocket: return "rocket";
        case rules::ZoneKind::Multiplier: return "multiplier" + std::to_string(rules::displayMultiplier(zone)) + "x";
        default: return "";
    }
}

std::string FormatN0(long long value) {
    const bool negative = value < 0;
    // The sign is taken off before grouping, otherwise -123 would come out as "-,123".
    std::string digits = std::to_string(negative ? -value : value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
        // with six left and one with three left, giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

}  // namespace zorvex::board
