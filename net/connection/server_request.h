#pragma once
// The pieces every exchange with the game server shares: the base address rule, the form
// POST, the transfer as a routine, answer parsing, the round-trip date-time reading, and a
// routine owner that follows the engine the game currently runs on.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/connection/connection_response.h"
#include "platform/json/json.h"
#include "platform/http.h"
#include "platform/routine.h"

namespace zorvex {

// The settings' server address, trimmed of surrounding white space, with a "/" appended when
// it does not end with one.
std::string ServerBaseUrl();
std::string ServerBaseUrl(std::string_view configured);

// A form POST to the base address + path, fields in the order given.
HttpRequest ServerPost(std::string_view path, std::vector<HttpField> fields);

// Sends the request with the installed client and waits for the answer. A client that went
// away before answering reads as a transport failure.
RoutineOf<HttpResponse> Transfer(HttpRequest request);

// The same with a time limit of `seconds` of game time: nullopt when no answer came in time,
// and then the transfer is dropped (a late answer is never read).
RoutineOf<std::optional<HttpResponse>> TransferWithin(HttpRequest request, double seconds);

// The parsed answer, or nullopt when the text is no JSON.
std::optional<json> ParseAnswer(std::string_view body);

// An answer body as a log line shows it: the first kLoggedBodyBytes bytes, and for a longer
// one its full length.
inline constexpr std::size_t kLoggedBodyBytes = 2048;
std::string LoggedBody(std::string_view body);

// A transport failure for the exchanges: no answer, an error status, a redirect (never
// followed: a sound answer carries its own body) or an empty body. Empty when the answer can
// be read.
std::string TransportProblem(const HttpResponse& response, bool emptyIsAnswer = false);

// A member that is a text, or nullopt (a number or an object is no message to show).
std::optional<std::string> TextMember(const json& answer, std::string_view key);

// How an exchange reads its answer once the transport is settled.
enum class AnswerForm {
    Text,      // the body as text: the exchange reads it
    Json,      // the body parsed as JSON; an unreadable body is the exchange's failure
    Envelope,  // {"data": ...} or {"code": n, "message": ...}: an answer without "data" shows the
               // error dialog (with the answer's message when it carries a code)
    Checked,   // JSON whose "code" 5 expires the session and whose other codes show the error
               // dialog; without "code" the exchange reads it
};

// What is common to one exchange: its name for the log, how its answer is read and what it
// reports when the transport fails or the answer cannot be read.
struct ExchangeRules {
    std::string_view name;
    AnswerForm form = AnswerForm::Json;
    // The message of a transport failure; nullopt: the exchange fails silently.
    std::optional<std::string> transportFailure;
    // The message of an answer that is no JSON (Json, Envelope, Checked); nullopt: the same as
    // a transport failure.
    std::optional<std::string> unreadable = std::nullopt;
    // The exchange handles a failure itself (the new-game chain retries, and leaves for the
    // main menu after its error dialog): nothing is reported for it here.
    bool handlesFailures = false;
    // An empty body is an answer the exchange reads (it means "nothing" there); for every other
    // exchange it is a transport failure.
    bool emptyIsAnswer = false;
};

// What the common steps left for the exchange to read.
struct ServerReply {
    enum class Outcome {
        Answer,    // read `body` / `answer`
        Failed,    // transport failure or unreadable answer: reported already (unless the
                   // exchange handles failures)
        Reported,  // the error dialog was shown (and the caller told), or the session expired
    };
    Outcome outcome = Outcome::Failed;
    std::string body;
    std::string date;  // the answer's "Date" header: the server's clock (server_time.h)
    json answer;  // the parsed answer (all forms but Text)
    std::string error;

    bool readable() const { return outcome == Outcome::Answer; }
};

using ResponseCallback = std::function<void(ConnectionResponse)>;

// The one way an exchange talks to the server: sends the request, checks the transport and
// the status, logs the answer (capped), parses it and applies the envelope rules of its form.
// Every failure is reported through `callback` here, exactly once, with the exchange's
// message; "neither message nor data" only after a dialog was shown. What comes back as an
// Answer is left to the exchange's own reading.
RoutineOf<ServerReply> Send(HttpRequest request, ExchangeRules rules, ResponseCallback callback);

// The error dialog: "Error" with the answer's message when it is a text (and, with
// `requireCode`, only when the answer carries a "code"), else "Unknown Error".
void ShowErrorDialog(const json& answer, bool requireCode);

// A JSON number read as a whole number: the fraction dropped, a value beyond the type's range
// held at its nearest end, NaN as 0 (casting such a double would be undefined).
std::int32_t NumberToInt32(double value);
long long NumberToInt64(double value);

std::string TrimText(std::string_view text);
std::string LowerText(std::string_view text);

// A date and time in the culture-independent round-trip form (ISO 8601):
// "YYYY-MM-DDTHH:MM:SS[.fraction][Z|+HH:MM|-HH:MM]" (also with a space for the "T"). Without a
// zone the time is taken as UTC. Anything else gives nullopt.
std::optional<std::chrono::system_clock::time_point> ParseRoundTripTime(std::string_view text);
// The same form, in UTC with "Z" (for log lines).
std::string FormatRoundTripTime(std::chrono::system_clock::time_point time);

// A routine owner bound to the engine that is current when it is used: a service that lives
// for the whole process keeps one, and a new engine (a test's, a restarted game's) gets a
// fresh owner the first time the service runs a routine on it.
class FollowingOwner {
public:
    RoutineOwner& get();
    // Stops everything on the current owner.
    void stopAll();
    bool isRunning(RoutineId id);

private:
    std::weak_ptr<detail::EngineLink> link_;
    std::unique_ptr<RoutineOwner> owner_;
};

// A request routine a caller may wait on.
class RequestHandle {
public:
    RequestHandle() = default;
    RequestHandle(FollowingOwner* owner, RoutineId id) : owner_(owner), id_(id) {}
    RoutineId id() const { return id_; }
    bool running() const { return owner_ && id_ != 0 && owner_->isRunning(id_); }
    // Goes on once the request routine has ended. Name the awaiter before awaiting it
    // (`auto ended = handle.wait(); co_await ended;`): GCC 12 can lose the predicate of a
    // temporary awaiter across the suspension.
    UntilWait wait() const {
        FollowingOwner* owner = owner_;
        RoutineId id = id_;
        return until([owner, id] { return !owner || id == 0 || !owner->isRunning(id); });
    }

private:
    FollowingOwner* owner_ = nullptr;
    RoutineId id_ = 0;
};

}  // namespace zorvex
