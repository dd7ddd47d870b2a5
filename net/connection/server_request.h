#pragma once
// The pieces every exchange with the game server shares: the base address rule, the form
// POST, the transfer as a routine, answer parsing, the round-trip date-time reading, and a
// routine owner that follows the engine the game currently runs on.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The parsed answer, or nullopt when the text is no JSON.
std::optional<json> ParseAnswer(std::string_view body);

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
