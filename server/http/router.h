#pragma once
// Routing of the server's requests. Form POSTs go to a script ("actions/user.php") and name
// their action in the field "action"; GETs name a path ("cron/payload.json").
//
// Adding actions from another folder: write a function `void registerXActions(Router&,
// Services&)` that calls `router.action(...)` (and `router.page(...)` for GET paths, or
// `router.userRecordFiller(...)` to add members to the "userinfo" record), and add one call to it
// in server/main/modules.cpp. Each action declares the form of its answers (AnswerStyle), so an
// ApiError thrown anywhere in it reaches the client in the form the client reads.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "net/records/error_codes.h"
#include "platform/json/json.h"

namespace zorvex::server {

class StoreTx;

// Error codes the client knows (one list for both sides).
using namespace ::zorvex::protocol;
using ErrorCode = ::zorvex::protocol::ErrorCode;

// A refusal with its code and a message the player can read.
struct ApiError : std::runtime_error {
    ApiError(int code, const std::string& message) : std::runtime_error(message), code(code) {}
    int code;
};

// How an action answers, and so how its errors are written:
//   Envelope: {"data": ...} or {"code": n, "message": "..."}
//   Status:   {"status": "success", ...} or {"status": "error", "message": "...", "code": n}
//   Text:     plain text; an error is "invalid: <message>"
enum class AnswerStyle { Envelope, Status, Text };

struct Answer {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    // Further headers of the answer ("Set-Cookie", "Location"), in order; the front sends them
    // as they are (values never come from the request unchecked).
    std::vector<std::pair<std::string, std::string>> headers;

    static Answer ofJson(const json& doc);
    static Answer text(std::string body);
    static Answer html(std::string body);
    static Answer data(const json& value);  // {"data": value}
    static Answer success(json fields = json::_object());  // {"status":"success", ...fields}
    static Answer notFound();
    // 303 See Other to `location` (the browser asks for it with a GET).
    static Answer redirect(std::string location);
};

Answer errorAnswer(AnswerStyle style, int code, std::string_view message);

// The fields of a form (or the query of a GET). Readers throw ApiError(1) with a message naming
// the field when it is missing or malformed.
class Form {
public:
    std::multimap<std::string, std::string> fields;

    bool has(std::string_view name) const;
    std::optional<std::string> get(std::string_view name) const;
    // A required text of at most maxLength bytes, surrounding white space removed.
    std::string text(std::string_view name, std::size_t maxLength = 256) const;
    std::optional<std::string> optionalText(std::string_view name, std::size_t maxLength = 256) const;
    // A required decimal integer within [lo, hi].
    std::int64_t integer(std::string_view name, std::int64_t lo, std::int64_t hi) const;
    std::optional<std::int64_t> optionalInteger(std::string_view name, std::int64_t lo, std::int64_t hi) const;
};

// The cookies of a request ("Cookie: a=1; b=2"), by name. Only the web pages read them.
Form parseCookies(std::string_view header);

struct ActionRequest {
    const Form& form;
    std::string_view script;
    std::string_view action;
    std::string_view peer;  // the client's address ("" when unknown)
    const Form& cookies;
};

struct PageRequest {
    const Form& query;
    std::string_view path;
    const Form& cookies;
};

class Router {
public:
    using Action = std::function<Answer(const ActionRequest&)>;
    using Page = std::function<Answer(const PageRequest&)>;
    using UserRecordFiller = std::function<void(StoreTx&, std::int64_t userId, json& record)>;

    void action(const std::string& script, const std::string& name, AnswerStyle style, Action fn);
    void page(const std::string& path, Page fn);
    void pagePrefix(const std::string& prefix, Page fn);
    // A development page: the HTTP front answers it only to a client on loopback.
    void devPage(const std::string& path, Page fn);
    // A page answered at once from memory, never waiting on storage or a long-held lock (the
    // feeds): the HTTP front runs it on its network thread instead of handing it to a request thread.
    void quickPage(const std::string& path, Page fn);
    void userRecordFiller(UserRecordFiller fn) { fillers_.push_back(std::move(fn)); }
    // Work a module does in writes of its own before the "userinfo" record is read, so that the
    // record never reports a change whose other half is not made yet (a request shown expired
    // whose wager is not back).
    void beforeUserRecord(std::function<void()> fn) { beforeRecord_.push_back(std::move(fn)); }
    // How a request's user key becomes its WriteOrder (unset: the key's own hash): the accounts
    // module makes it the order its writes that lock several players take their rows in.
    using WriteOrderOf = std::function<std::uint64_t(std::string_view userKey)>;
    void writeOrderOf(WriteOrderOf fn) { orderOf_ = std::move(fn); }

    bool hasScript(std::string_view script) const;
    bool isDevPage(std::string_view path) const { return devPages_.find(path) != devPages_.end(); }
    bool isQuickPage(std::string_view path) const { return quickPages_.find(path) != quickPages_.end(); }
    // How `action` of `script` answers (Envelope for an unknown one), for refusals made before it runs.
    AnswerStyle styleOf(std::string_view script, std::string_view action) const;
    // `peer` is the client's address (per-address limits count by it).
    Answer post(std::string_view script, const Form& form, std::string_view peer) const;
    // With the request's cookies (only the web pages read them).
    Answer post(std::string_view script, const Form& form, std::string_view peer, const Form& cookies) const;
    Answer get(std::string_view path, const Form& query) const;
    Answer get(std::string_view path, const Form& query, const Form& cookies) const;
    const std::vector<UserRecordFiller>& userRecordFillers() const { return fillers_; }
    void prepareUserRecord() const {
        for (const auto& fn : beforeRecord_) fn();
    }

private:
    struct Entry {
        AnswerStyle style;
        Action fn;
    };
    std::map<std::string, std::map<std::string, Entry, std::less<>>, std::less<>> scripts_;
    std::map<std::string, Page, std::less<>> pages_;
    std::vector<std::pair<std::string, Page>> prefixes_;
    std::set<std::string, std::less<>> devPages_;
    std::set<std::string, std::less<>> quickPages_;
    std::vector<UserRecordFiller> fillers_;
    std::vector<std::function<void()>> beforeRecord_;
    WriteOrderOf orderOf_;
};

}  // namespace zorvex::server
