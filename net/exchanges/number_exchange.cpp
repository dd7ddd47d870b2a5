/*
 * Sends the two requests a round makes of the server and turns each answer into a plain record for
 * the caller's callback. Both go out as form posts under a time limit, and silence is told apart
 * from a transport problem. A number request ends in a NumberAnswer or in closed dialogs and the
 * abandon callback; a speed play start has one callback, which gets an end time or nothing. The
 * shorter overloads fill in the session's user key and game id and await the explicit ones.
 */
#include "net/exchanges/number_exchange.h"

#include <algorithm>

#include "game/session/game.h"
#include "net/connection/connection_effects.h"
#include "net/connection/server_request.h"
#include "platform/log.h"

namespace zorvex {
namespace {

// The rows go under a "data" member because the mapper reads a whole PlayerListObject, not a bare
// array. Rows it cannot map cost only the ranking: the exception ends here and the rest of the
// answer is still used.
std::optional<Ranking> readRanking(const json& rows) {
    json wrapped = json::_object();
    wrapped._set("data", rows);
    Log::log("ranking === " + LoggedBody(wrapped.stringify()));
    try {
        PlayerListObject list = JsonMapper::fromJson<PlayerListObject>(wrapped);
        Ranking ranking;
        ranking.Data.reserve(list.Data.size());
        for (const auto& row : list.Data) ranking.Data.push_back(PlayerListObject::ConvertToRanking(row));
        // Stable, so rows that compare equal keep the order the server sent them in.
        std::stable_sort(ranking.Data.begin(), ranking.Data.end());
        return ranking;
    } catch (const std::exception& e) {
        Log::log(std::string("Error:") + e.what());
        return std::nullopt;
    }
}

// "counted" of the day's standing: only a true or false is read, anything else is as if absent.
std::optional<bool> readCounted(const json& today) {
    if (today.type() != jsonType::_object || !today.has("counted")) return std::nullopt;
    if (today.getType("counted", jsonType::_boolean).type() != jsonType::_boolean) return std::nullopt;
    return today.getBoolean("counted");
}

// The presence of "status" separates an ended round from a running one, and each branch fills only
// its own fields; the others keep their defaults. A missing "value" gives the number 0, and a
// fraction is dropped, so 7.9 reads as 7.
NumberAnswer readNumberAnswer(const json& data) {
    NumberAnswer a;
    a.num = data.has("value") ? NumberToInt32(data.getNumber("value")) : 0;
    Log::log("New Current Number" + std::to_string(a.num));
    if (data.has("status")) {
        json today = data.has("today") ? data.getObject("today") : json();
        a.counted = readCounted(today);
        // A win returns before the leader, ranking, score and rank are read, so only `num`,
        // `counted` and the status are set for it.
        if (data.getString("status") == "W") {
            a.status = GAME_WIN;
            return a;
        }
        // Presence decides, not the value: "undos" of 0 is still GAME_LOSE, with `undoable` 0.
        if (data.has("undos")) {
            a.status = GAME_LOSE;
            a.undoable = NumberToInt32(data.getNumber("undos"));
        } else {
            a.status = GAME_END;
        }
        // The optional members are looked up only when present: probing a missing one would log
        // an error for an ordinary answer.
        json top = data.has("today_top") ? data.getObject("today_top") : json();
        if (top.type() == jsonType::_object)
            a.todayTop = TodayTop{NumberToInt32(top.getNumber("user_id")), NumberToInt32(top.getNumber("score"))};
        json rows = data.has("ranking") ? data.getArray("ranking") : json();
        if (rows.type() == jsonType::_array) a.r = readRanking(rows);
        if (today.type() == jsonType::_object) {
            a.score = NumberToInt32(today.getNumber("score"));
            a.rank = NumberToInt32(today.getNumber("rank"));
        }
        return a;
    }
    a.status = GAME_PLAYING;
    // A text that is no round-trip time leaves `endtime` empty, the same as an answer without the
    // member.
    if (data.has("speedplay")) a.endtime = ParseRoundTripTime(data.getString("speedplay"));
    a.free = data.has("freespeed");
    return a;
}

// The order matters: closing everything after the "Sorry" dialog had been shown would take that
// dialog down too.
void abandonSpin(const std::function<void()>& abandoned) {
    ConnectionEffects& fx = ConnectionEffects::current();
    fx.CloseAll();
    fx.ShowSimpleDialog("Sorry", NumberExchange::MSG_NO_NUMBER, nullptr, std::string("Okay"), 0);
    if (abandoned) abandoned();
}

}  // namespace

// With `me` 7 and a new leader 7, -1002 becomes -1006 and -1003 becomes -1004. A new leader with
// another id only sets `leaderChanged`, and a leader that replaced nobody changes nothing.
void NumberAnswer::settleTodayTop(bool replaced, std::int32_t me) {
    if (!todayTop || !replaced) return;
    leaderChanged = true;
    if (todayTop->userId != me) return;
    if (status == GAME_LOSE) status = GAME_LOSE_HIGHSCORE;
    else if (status == GAME_END) status = GAME_END_HIGHSCORE;
}

Routine NumberExchange::requestNumber(NumberRequest request, std::function<void(NumberAnswer)> callback,
                                      std::function<void()> abandoned) {
    std::vector<HttpField> fields{{"action", "getnumber"}, {"user_key", request.userKey}, {"game_id", request.gameId}};
    if (request.tile) fields.push_back({"tile", std::to_string(*request.tile)});
    // The answer and the time limit race: whichever comes first wins, and a late answer's
    // transfer is dropped with the wait.
    HttpRequest post = ServerPost("actions/game.php", std::move(fields));
    std::optional<HttpResponse> r = co_await TransferWithin(std::move(post), NUMBER_TIMEOUT);
    if (!r) {
        Log::log("Error getting random number: no answer in time");
        abandonSpin(abandoned);
        co_return;
    }
    if (const std::string problem = TransportProblem(*r); !problem.empty()) {
        Log::log("Error getting random number: " + problem);
        abandonSpin(abandoned);
        co_return;
    }
    Log::log("RESPONSE =====> " + LoggedBody(r->body));
    std::optional<json> answer = ParseAnswer(r->body);
    if (!answer || answer->getObject("data").type() != jsonType::_object) {
        abandonSpin(abandoned);
        co_return;
    }
    NumberAnswer result = readNumberAnswer(answer->getObject("data"));
    // Nothing suspends between the end of the transfer and this reading, so the arrival it records
    // is not delayed by later frames.
    result.at = AnswerTime::arrivedNow(r->header("Date"));
    if (callback) callback(std::move(result));
}

Routine NumberExchange::requestNumber(std::optional<int> tile, std::function<void(NumberAnswer)> callback,
                                      std::function<void()> abandoned) {
    auto installing = [callback = std::move(callback)](NumberAnswer a) {
        // Settled before the callback runs, so the caller already sees the high-score status and
        // `leaderChanged`. The session is touched only when the answer named a leader.
        if (a.todayTop) a.settleTodayTop(Game::takeTodayTop(a.todayTop->userId, a.todayTop->score), Game::userID);
        if (callback) callback(std::move(a));
    };
    // Named, not temporaries of the co_await expression: GCC 12 destroys those twice.
    NumberRequest request{Game::settings().userKey, Game::data.gameID.value_or(""), tile};
    std::function<void(NumberAnswer)> then = std::move(installing);
    co_await requestNumber(std::move(request), std::move(then), std::move(abandoned));
}

Routine NumberExchange::speedPlay(SpeedPlayCallback callback) {
    std::string userKey = Game::settings().userKey;
    std::string gameId = Game::data.gameID.value_or("");
    co_await speedPlay(std::move(userKey), std::move(gameId), std::move(callback));
}

namespace {

// The backdrop of the start: up while the routine runs, down however it ends (stopped too).
struct StartBackdrop {
    StartBackdrop() { ConnectionEffects::current().ShowBackdrop(); }
    ~StartBackdrop() {
        if (up) ConnectionEffects::current().CloseWindow();
    }
    // Clearing `up` keeps the destructor from calling CloseWindow a second time, which could hit a
    // window opened since.
    void close() {
        if (up) ConnectionEffects::current().CloseWindow();
        up = false;
    }
    StartBackdrop(const StartBackdrop&) = delete;
    StartBackdrop& operator=(const StartBackdrop&) = delete;
    bool up = true;
};

}  // namespace

Routine NumberExchange::speedPlay(std::string userKey, std::string gameId, SpeedPlayCallback callback) {
    StartBackdrop backdrop;
    HttpRequest request =
        ServerPost("actions/game.php", {{"action", "speedplay"}, {"game_id", gameId}, {"user_key", userKey}});
    std::optional<HttpResponse> r = co_await TransferWithin(std::move(request), SPEED_TIMEOUT);
    std::optional<SpeedPlayEnd> end;
    if (!r) {
        Log::warning("REQUEST ERROR no answer in time");
    } else if (const std::string problem = TransportProblem(*r); !problem.empty()) {
        Log::warning("REQUEST ERROR " + problem);
    } else {
        Log::log("data========= " + LoggedBody(r->body));
        // Taken before the wait for a later window below, since the end time is counted from the
        // answer's arrival and not from the end of that wait.
        const AnswerTime at = AnswerTime::arrivedNow(r->header("Date"));
        std::optional<json> answer = ParseAnswer(r->body);
        if (answer && answer->has("data")) {
            json data = answer->getObject("data");
            if (auto t = ParseRoundTripTime(data.getString("value"))) {
                end = SpeedPlayEnd{*t, at.gameTimeOf(*t)};
                // A window the server placed later than a speed play lasts: wait for it, a while.
                Clock* clock = &Engine::current().clock();
                // With arrival at 100, an end 40 s ahead gives endsAt 140 and waits until min(106,
                // 110) = 106. An end 60 s ahead gives min(126, 110) = 110, so the 10 s limit cuts
                // the wait short. An end 20 s ahead gives 86, already past, and no frame is
                // waited.
                const double waitUntil = std::min(end->endsAt - SPEED_WINDOW, at.arrival + SPEED_START_WAIT);
                while (clock->time() < waitUntil) co_await nextFrame();
                // In the 60 s case the wait stops at 110 and endsAt drops from 160 to 144; in the
                // 40 s case it stays about 140. Only the game time is capped: `end` keeps the
                // server's own time.
                end->endsAt = std::min(end->endsAt, clock->time() + SPEED_WINDOW);
            }
        }
    }
    Log::log("speed play end time " + (end ? FormatRoundTripTime(end->end) : std::string("none")));
    // Closed before the callback, so a window the callback opens is not the one CloseWindow takes
    // down.
    backdrop.close();
    if (callback) callback(end);
}

}  // namespace zorvex
