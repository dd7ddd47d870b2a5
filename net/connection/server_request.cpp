/*
 * Turns one HTTP request to the game server into a classified reply. Send() awaits the transfer,
 * rules out transport problems, parses the body and sorts it by the answer form named in the
 * caller's rules; callers branch on the resulting outcome. The helpers around it build addresses,
 * convert JSON numbers and translate timestamps. FollowingOwner ties a routine owner to the
 * current engine and replaces it when that engine changes.
 */
#include "net/connection/server_request.h"

#include <cctype>
#include <cstdio>
#include <ctime>

#include "game/session/game.h"
#include "net/connection/connection.h"
#include "net/records/date_time.h"
#include "platform/log.h"
#include "platform/text/text.h"

namespace zorvex {

// Casting a double outside the target range is undefined, so NaN becomes 0 and both ends clamp
// first. Fractions drop toward zero: 2.9 gives 2, -2.9 gives -2, and 3e9 gives 2147483647.
std::int32_t NumberToInt32(double value) {
    if (value != value) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

long long NumberToInt64(double value) {
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (value != value) return 0;
    // 2^63 - 1 has no exact double, so the test is against 2^63 itself; whatever passes it fits
    // the cast.
    if (value >= limit) return 9223372036854775807LL;
    if (value <= -limit) return -9223372036854775807LL - 1;
    return static_cast<long long>(value);
}

std::string TrimText(std::string_view text) { return std::string(trimmed(text)); }

std::string LowerText(std::string_view text) {
    std::string out(text);
    // tolower() is undefined for negative values other than EOF, which a plain char above 127 can
    // be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string ServerBaseUrl(std::string_view configured) {
    std::string base = TrimText(configured);
    // Paths are appended directly, so the base must end in a slash: "host/api" becomes
    // "host/api/", and an empty setting becomes "/".
    if (base.empty() || base.back() != '/') base.push_back('/');
    return base;
}

std::string ServerBaseUrl() { return ServerBaseUrl(Game::settings().server); }

HttpRequest ServerPost(std::string_view path, std::vector<HttpField> fields) {
    return HttpRequest::post(ServerBaseUrl() + std::string(path), std::move(fields));
}

RoutineOf<HttpResponse> Transfer(HttpRequest request) {
    try {
        co_return co_await HttpClient::current().send(std::move(request));
    } catch (const WaitAbandoned&) {
        // Status 0 lets TransportProblem() treat a dropped wait like any other failed transfer.
        co_return HttpResponse{0, "the request was dropped before an answer came", {}};
    }
}

RoutineOf<std::optional<HttpResponse>> TransferWithin(HttpRequest request, double seconds) {
    try {
        // Named: GCC 12 destroys a temporary awaiter of a co_await expression twice.
        TimedOutsideWait<HttpResponse> answer = HttpClient::current().send(std::move(request)).within(seconds);
        co_return co_await answer;
    } catch (const WaitAbandoned&) {
        co_return HttpResponse{0, "the request was dropped before an answer came", {}};
    }
}

std::string LoggedBody(std::string_view body) {
    if (body.size() <= kLoggedBodyBytes) return std::string(body);
    return std::string(body.substr(0, kLoggedBodyBytes)) + "... (" + std::to_string(body.size()) + " bytes)";
}

// An empty result means no problem. A 404 fails even with a JSON body, and a 204 without a body
// fails unless `emptyIsAnswer` is set.
std::string TransportProblem(const HttpResponse& response, bool emptyIsAnswer) {
    if (!response.ok()) return response.error;
    if (response.status < 200 || response.status >= 300) return "HTTP status " + std::to_string(response.status);
    if (response.body.empty() && !emptyIsAnswer) return "an empty answer";
    return {};
}

std::optional<std::string> TextMember(const json& answer, std::string_view key) {
    // An absent member is simply absent: looking it up by type would log an error line.
    if (!answer.has(key)) return std::nullopt;
    if (answer.getType(key, jsonType::_string).type() != jsonType::_string) return std::nullopt;
    return answer.getString(key);
}

void ShowErrorDialog(const json& answer, bool requireCode) {
    std::string text = Connection::MSG_UNKNOWN_ERROR;
    // With `requireCode`, a "message" that has no "code" beside it is not shown; the unknown-error
    // text stands instead.
    if (!requireCode || answer.has("code"))
        if (std::optional<std::string> message = TextMember(answer, "message")) text = *message;
    ConnectionEffects::current().ShowSimpleDialog("Error", text, nullptr, std::nullopt, ConnectionEffects::NEW_INSTANCE);
}

// On an Answer outcome the callback is left untouched, since the caller still has to read the
// reply and call it. With `handlesFailures` set, it is not called here at all.
RoutineOf<ServerReply> Send(HttpRequest request, ExchangeRules rules, ResponseCallback callback) {
    using Outcome = ServerReply::Outcome;
    ServerReply reply;
    auto report = [&](std::optional<std::string> message) {
        if (rules.handlesFailures || !callback) return;
        callback(ConnectionResponse(std::move(message), {}));
    };
    HttpResponse r = co_await Transfer(std::move(request));
    reply.error = TransportProblem(r, rules.emptyIsAnswer);
    if (!reply.error.empty()) {
        Log::warning("REQUEST ERROR " + std::string(rules.name) + ": " + reply.error);
        reply.outcome = Outcome::Failed;
        // Without a configured failure text the callback stays silent, and only the Failed outcome
        // tells the caller.
        if (rules.transportFailure) report(rules.transportFailure);
        co_return reply;
    }
    reply.body = std::move(r.body);
    reply.date = r.header("Date");
    // Text answers leave before parsing, so `reply.answer` is not filled for them.
    if (rules.form == AnswerForm::Text) {
        reply.outcome = Outcome::Answer;
        co_return reply;
    }
    std::optional<json> parsed = ParseAnswer(reply.body);
    if (!parsed) {
        Log::warning("unreadable answer to " + std::string(rules.name) + " (" + std::to_string(reply.body.size()) +
                     " bytes)");
        reply.outcome = Outcome::Failed;
        reply.error = "no JSON";
        if (rules.unreadable || rules.transportFailure) report(rules.unreadable ? rules.unreadable : rules.transportFailure);
        co_return reply;
    }
    reply.answer = *parsed;
    // For an envelope the missing "data" alone decides; a "code" next to "data" is not looked at
    // here.
    if (rules.form == AnswerForm::Envelope && !reply.answer.has("data")) {
        ShowErrorDialog(reply.answer, true);
        reply.outcome = Outcome::Reported;
        // Neither message nor data is passed on, because the dialog has already told the player.
        if (!rules.handlesFailures && callback) callback(ConnectionResponse(std::nullopt, {}));
        co_return reply;
    }
    if (rules.form == AnswerForm::Checked && reply.answer.has("code")) {
        reply.outcome = Outcome::Reported;
        // An expired session ends in logout with no dialog and no callback, whatever
        // `handlesFailures` says.
        if (NumberToInt32(reply.answer.getNumber("code")) == Connection::ERROR_USER_NOT_SIGNED) {
            Connection::logout();
            co_return reply;
        }
        ShowErrorDialog(reply.answer, true);
        if (!rules.handlesFailures && callback) callback(ConnectionResponse(std::nullopt, {}));
        co_return reply;
    }
    reply.outcome = Outcome::Answer;
    co_return reply;
}

std::optional<json> ParseAnswer(std::string_view body) {
    try {
        return json::JSONParse(body);
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

std::optional<std::chrono::system_clock::time_point> ParseRoundTripTime(std::string_view text) {
    const std::optional<DateTimeText> t = readDateTimeText(text);
    // Text in US order or without seconds is refused rather than guessed at.
    if (!t || t->usOrder || !t->hasSeconds) return std::nullopt;
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(t->utc());
}

std::string FormatRoundTripTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // Rounding down, not toward zero, keeps the remainders non-negative before 1970: 1 ms before
    // the epoch gives 23:59:59.999 on 1969-12-31.
    const auto secs = floor<std::chrono::seconds>(time);
    const auto days = floor<std::chrono::days>(secs);
    const year_month_day ymd{days};
    const hh_mm_ss hms{secs - days};
    const auto ms = duration_cast<milliseconds>(time - secs).count();
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()), static_cast<int>(ms));
    return buffer;
}

RoutineOwner& FollowingOwner::get() {
    Engine& engine = Engine::current();
    auto link = link_.lock();
    // An expired link means the old engine is gone, so its owner is replaced even if the new
    // engine sits at the same address.
    if (!owner_ || !link || link->engine != &engine) {
        owner_ = std::make_unique<RoutineOwner>(engine);
        link_ = engine.link();
    }
    return *owner_;
}

void FollowingOwner::stopAll() { get().stopAll(); }

// Asks without get(), so a mere query creates no owner; a vanished engine means nothing is
// running.
bool FollowingOwner::isRunning(RoutineId id) {
    auto link = link_.lock();
    if (!owner_ || !link || !link->engine) return false;
    return owner_->isRunning(id);
}

}  // namespace zorvex
