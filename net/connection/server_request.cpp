#include "net/connection/server_request.h"

#include <cctype>
#include <cstdio>
#include <ctime>

#include "game/session/game.h"
#include "net/connection/connection.h"
#include "platform/log.h"

namespace zorvex {

std::int32_t NumberToInt32(double value) {
    if (value != value) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

long long NumberToInt64(double value) {
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (value != value) return 0;
    if (value >= limit) return 9223372036854775807LL;
    if (value <= -limit) return -9223372036854775807LL - 1;
    return static_cast<long long>(value);
}

std::string TrimText(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    std::size_t b = 0, e = text.size();
    while (b < e && space(text[b])) ++b;
    while (e > b && space(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

std::string LowerText(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string ServerBaseUrl(std::string_view configured) {
    std::string base = TrimText(configured);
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

std::string TransportProblem(const HttpResponse& response, bool emptyIsAnswer) {
    if (!response.ok()) return response.error;
    if (response.status < 200 || response.status >= 300) return "HTTP status " + std::to_string(response.status);
    if (response.body.empty() && !emptyIsAnswer) return "an empty answer";
    return {};
}

std::optional<std::string> TextMember(const json& answer, std::string_view key) {
    if (answer.getType(key, jsonType::_string).type() != jsonType::_string) return std::nullopt;
    return answer.getString(key);
}

void ShowErrorDialog(const json& answer, bool requireCode) {
    std::string text = Connection::MSG_UNKNOWN_ERROR;
    if (!requireCode || answer.has("code"))
        if (std::optional<std::string> message = TextMember(answer, "message")) text = *message;
    ConnectionEffects::current().ShowSimpleDialog("Error", text, nullptr, std::nullopt, ConnectionEffects::NEW_INSTANCE);
}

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
        if (rules.transportFailure) report(rules.transportFailure);
        co_return reply;
    }
    reply.body = std::move(r.body);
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
    if (rules.form == AnswerForm::Envelope && !reply.answer.has("data")) {
        ShowErrorDialog(reply.answer, true);
        reply.outcome = Outcome::Reported;
        if (!rules.handlesFailures && callback) callback(ConnectionResponse(std::nullopt, {}));
        co_return reply;
    }
    if (rules.form == AnswerForm::Checked && reply.answer.has("code")) {
        reply.outcome = Outcome::Reported;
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

namespace {

bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
    if (at + n > s.size()) return false;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> ParseRoundTripTime(std::string_view text) {
    using namespace std::chrono;
    const std::string trimmed = TrimText(text);
    std::string_view s = trimmed;
    int y, mo, d, h, mi, sec;
    if (s.size() < 19 || !digits(s, 0, 4, y) || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
        !digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != ' ') || !digits(s, 11, 2, h) || s[13] != ':' ||
        !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, sec))
        return std::nullopt;
    const year_month_day date{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
    if (!date.ok() || h > 23 || mi > 59 || sec > 59) return std::nullopt;
    std::size_t i = 19;
    nanoseconds fraction{0};
    if (i < s.size() && s[i] == '.') {
        ++i;
        std::size_t start = i;
        long long value = 0;
        int used = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            if (used < 9) {
                value = value * 10 + (s[i] - '0');
                ++used;
            }
            ++i;
        }
        if (i == start) return std::nullopt;
        for (int k = used; k < 9; ++k) value *= 10;
        fraction = nanoseconds(value);
    }
    minutes offset{0};
    if (i < s.size()) {
        if (s[i] == 'Z' || s[i] == 'z') {
            ++i;
        } else if (s[i] == '+' || s[i] == '-') {
            const int sign = s[i] == '-' ? -1 : 1;
            int oh, om;
            if (!digits(s, i + 1, 2, oh)) return std::nullopt;
            std::size_t j = i + 3;
            if (j < s.size() && s[j] == ':') ++j;
            if (!digits(s, j, 2, om) || oh > 14 || om > 59) return std::nullopt;
            offset = minutes(sign * (oh * 60 + om));
            i = j + 2;
        }
    }
    if (i != s.size()) return std::nullopt;
    const sys_days days{date};
    auto local = days + hours(h) + minutes(mi) + std::chrono::seconds(sec);
    return time_point_cast<system_clock::duration>(local - offset + fraction);
}

std::string FormatRoundTripTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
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
    if (!owner_ || !link || link->engine != &engine) {
        owner_ = std::make_unique<RoutineOwner>(engine);
        link_ = engine.link();
    }
    return *owner_;
}

void FollowingOwner::stopAll() { get().stopAll(); }

bool FollowingOwner::isRunning(RoutineId id) {
    auto link = link_.lock();
    if (!owner_ || !link || !link->engine) return false;
    return owner_->isRunning(id);
}

}  // namespace zorvex
