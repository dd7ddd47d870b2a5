#pragma once
// The game-wide feed ("cron/payload.json"): configuration, leaderboards, latest winners and
// the announcement shown to a player who is not signed in.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/records/bonus_zone.h"
#include "net/records/leaderboard.h"
#include "platform/json/mapper.h"
#include "net/records/number_format.h"

namespace zorvex {

// The store's product map: undo count as decimal text ("5") -> store product ids; the first
// id is the product offered. Kept in the order sent.
struct PayloadProducts {
    OrderedMap<std::vector<std::string>> undos;

    // The product offered for a pack key, or nullptr when the key is unknown or has no id.
    const std::string* productFor(std::string_view undoCount) const {
        const auto* ids = undos.find(undoCount);
        return ids && !ids->empty() ? &ids->front() : nullptr;
    }
};

ZORVEX_FIELDS(PayloadProducts) { v("undos", r.undos); }

// Prize amounts in dollars; the first element of each list is the amount.
struct Prizes {
    // The amount of one prize list as shown ("$" + two decimals with thousands separators),
    // or nullopt when the list is empty.
    static std::optional<std::string> Shown(const std::vector<float>& prize) {
        if (prize.empty()) return std::nullopt;
        return FormatDollars(prize.front());
    }

    std::vector<float> jackpot;
    std::vector<float> daily;
    std::vector<float> second;
    std::vector<float> third;
    std::vector<float> fourth;
    std::vector<float> global;
    std::vector<float> weekly;
};

ZORVEX_FIELDS(Prizes) {
    v("jackpot", r.jackpot);
    v("daily", r.daily);
    v("second", r.second);
    v("third", r.third);
    v("fourth", r.fourth);
    v("global", r.global);
    v("weekly", r.weekly);
}

struct PayloadConfig {
    std::vector<BonusZone> zones;  // in the order sent
    std::optional<PayloadProducts> products;
    std::optional<Prizes> prizes;
    std::vector<std::int32_t> undoCost;  // as sent; not used by the client
};

ZORVEX_FIELDS(PayloadConfig) {
    v("zones", r.zones);
    v("products", r.products);
    v("prizes", r.prizes);
    v("undoCost", r.undoCost);
}

// The announcement for a player who is not signed in (title and message are shown).
struct OnlinePayload {
    std::string id;
    std::string status;
    std::string title;
    std::string message;
    std::string enabled;
    std::string time;
};

ZORVEX_FIELDS(OnlinePayload) {
    v("id", r.id);
    v("status", r.status);
    v("title", r.title);
    v("message", r.message);
    v("enabled", r.enabled);
    v("time", r.time);
}

struct GamePayload {
    std::optional<PayloadConfig> config;
    std::optional<LeaderboardsPayload> leaderboards;
    std::optional<WinnersPayload> winners;
    std::int32_t timestamp = 0;  // when the feed was generated, as sent
    std::optional<OnlinePayload> isOnline;
};

ZORVEX_FIELDS(GamePayload) {
    v("config", r.config);
    v("leaderboards", r.leaderboards);
    v("winners", r.winners);
    v("timestamp", r.timestamp);
    v("isOnline", r.isOnline);
}

}  // namespace zorvex
