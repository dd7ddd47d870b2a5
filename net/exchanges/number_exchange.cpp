#include "net/exchanges/number_exchange.h"

#include <algorithm>
#include <memory>

#include "game/session/game.h"
#include "net/connection/connection_effects.h"
#include "net/connection/server_request.h"
#include "platform/log.h"

namespace zorvex {
namespace {

// The answer of a request that runs beside the routine waiting for it, so that the waiting
// routine can give up on it at a deadline.
struct Pending {
    std::optional<HttpResponse> response;
};

Routine receive(HttpRequest request, std::shared_ptr<Pending> pending) {
    pending->response = co_await Transfer(std::move(request));
}

FollowingOwner& helpers() {
    static FollowingOwner* owner = new FollowingOwner();  // lives for the whole run
    return *owner;
}

// Stops the helper request when the waiting routine ends, however it ends.
struct StopOnExit {
    RoutineId id;
    ~StopOnExit() {
        if (helpers().isRunning(id)) helpers().get().stop(id);
    }
};

std::optional<Ranking> readRanking(const json& rows) {
    const std::string wrapped = "{\"data\":" + rows.stringify() + "}";
    Log::log("ranking === " + wrapped);
    try {
        PlayerListObject list = JsonMapper::fromText<PlayerListObject>(wrapped);
        Ranking ranking;
        ranking.Data.reserve(list.Data.size());
        for (const auto& row : list.Data) ranking.Data.push_back(PlayerListObject::ConvertToRanking(row));
        std::stable_sort(ranking.Data.begin(), ranking.Data.end());
        return ranking;
    } catch (const std::exception& e) {
        Log::log(std::string("Error:") + e.what());
        return std::nullopt;
    }
}

// "today_top": a new leader of the day replaces the feed's "today" list with a single entry.
// Returns whether the leader is the signed-in player.
bool takeTodayTop(const json& top, bool& leaderChanged) {
    const auto topId = NumberToInt32(top.getNumber("user_id"));
    const auto topScore = NumberToInt32(top.getNumber("score"));
    Payload& payload = Game::payload();
    std::int32_t current = 0;
    if (payload.game && payload.game->leaderboards && !payload.game->leaderboards->today.empty()) {
        const auto& first = payload.game->leaderboards->today.front();
        current = first.user ? first.user->id : 0;
    }
    if (topId == current) return false;
    if (payload.game) {
        if (!payload.game->leaderboards) payload.game->leaderboards.emplace();
        LeaderboardEntryPayload leader;
        leader.user = UserPayload{};
        leader.user->id = topId;
        leader.user->username = "?";
        leader.user->profile_image = "";
        leader.score = topScore;
        payload.game->leaderboards->today = {leader};
    }
    leaderChanged = true;
    return topId == Game::userID;
}

NumberAnswer readNumberAnswer(const json& data) {
    NumberAnswer a;
    a.num = data.has("value") ? NumberToInt32(data.getNumber("value")) : 0;
    Log::log("New Current Number" + std::to_string(a.num));
    if (data.has("status")) {
        if (data.getString("status") == "W") {
            a.status = GAME_WIN;
            return a;
        }
        if (data.has("undos")) {
            a.status = GAME_LOSE;
            a.undoable = NumberToInt32(data.getNumber("undos"));
        } else {
            a.status = GAME_END;
        }
        // The optional members are looked up only when present: probing a missing one would log
        // an error for an ordinary answer.
        json top = data.has("today_top") ? data.getObject("today_top") : json();
        if (top.type() == jsonType::_object && takeTodayTop(top, a.leaderChanged))
            a.status = a.status == GAME_LOSE ? GAME_LOSE_HIGHSCORE : GAME_END_HIGHSCORE;
        json rows = data.has("ranking") ? data.getArray("ranking") : json();
        if (rows.type() == jsonType::_array) a.r = readRanking(rows);
        json today = data.has("today") ? data.getObject("today") : json();
        if (today.type() == jsonType::_object) {
            a.score = NumberToInt32(today.getNumber("score"));
            a.rank = NumberToInt32(today.getNumber("rank"));
        }
        return a;
    }
    a.status = GAME_PLAYING;
    if (data.has("speedplay")) a.endtime = ParseRoundTripTime(data.getString("speedplay"));
    a.free = data.has("freespeed");
    return a;
}

void abandonSpin(const std::function<void()>& abandoned) {
    ConnectionEffects& fx = ConnectionEffects::current();
    fx.CloseAll();
    fx.ShowSimpleDialog("Sorry", NumberExchange::MSG_NO_NUMBER, nullptr, std::string("Okay"), 0);
    if (abandoned) abandoned();
}

}  // namespace

Routine NumberExchange::requestNumber(std::optional<int> tile, std::function<void(NumberAnswer)> callback,
                                      std::function<void()> abandoned) {
    std::vector<HttpField> fields{{"action", "getnumber"},
                                  {"user_key", Game::settings().userKey},
                                  {"game_id", Game::data.gameID.value_or("")}};
    if (tile) fields.push_back({"tile", std::to_string(*tile)});
    auto pending = std::make_shared<Pending>();
    HttpRequest request = ServerPost("actions/game.php", std::move(fields));
    const double deadline = Engine::current().clock().time() + NUMBER_TIMEOUT;
    StopOnExit helper{helpers().get().start(receive(std::move(request), pending))};
    Clock* clock = &Engine::current().clock();
    // Named, not a temporary of the co_await expression: GCC 12 loses a temporary awaiter's
    // predicate across the suspension.
    UntilWait answered = untilOwning([pending, clock, deadline] { return pending->response.has_value() || clock->time() >= deadline; });
    co_await answered;
    if (!pending->response) {
        Log::log("Error getting random number: no answer in time");
        abandonSpin(abandoned);
        co_return;
    }
    const HttpResponse& r = *pending->response;
    if (!r.ok()) {
        Log::log("Error getting random number: " + r.error);
        abandonSpin(abandoned);
        co_return;
    }
    Log::log("RESPONSE =====> " + r.body);
    std::optional<json> answer = ParseAnswer(r.body);
    if (!answer || !answer->has("data")) {
        abandonSpin(abandoned);
        co_return;
    }
    NumberAnswer result = readNumberAnswer(answer->getObject("data"));
    if (callback) callback(std::move(result));
}

Routine NumberExchange::speedPlay(std::function<void(std::optional<std::chrono::system_clock::time_point>)> callback) {
    ConnectionEffects::current().ShowBackdrop();
    HttpRequest request = ServerPost("actions/game.php", {{"action", "speedplay"},
                                                          {"game_id", Game::data.gameID.value_or("")},
                                                          {"user_key", Game::settings().userKey}});
    HttpResponse r = co_await Transfer(std::move(request));
    std::optional<std::chrono::system_clock::time_point> end;
    if (!r.ok()) {
        Log::warning("REQUEST ERROR " + r.error);
    } else {
        Log::log("data========= " + r.body);
        std::optional<json> answer = ParseAnswer(r.body);
        if (answer && answer->has("data")) {
            json data = answer->getObject("data");
            end = ParseRoundTripTime(data.getString("value"));
            if (end) {
                const auto start = *end - std::chrono::seconds(34);
                Clock* clock = &Engine::current().clock();
                while (clock->utcNow() < start) co_await nextFrame();
            }
        }
    }
    Log::log("speed play end time " + (end ? FormatRoundTripTime(*end) : std::string("none")));
    ConnectionEffects::current().CloseWindow();
    if (callback) callback(end);
}

}  // namespace zorvex
