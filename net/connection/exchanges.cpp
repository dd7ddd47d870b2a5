/*
 * Turns game actions into HTTP exchanges and their answers into a ConnectionResponse for the
 * callback. A routine builds its form fields, picks the ExchangeRules that name the failure texts,
 * awaits Send, and ends at once when the reply is not readable. Otherwise it checks the answer's
 * shape and calls reply with either data or a message. Private routines hold the steps that
 * several public ones share. newGame alone repeats its request, counting attempts in
 * Connection::count, and checkHighscore alone also keeps its result in Preferences.
 */
#include "net/connection/exchanges.h"

#include <algorithm>
#include <cctype>
#include <random>

#include "app/settings/preference_keys.h"
#include "net/connection/base64.h"
#include "game/session/game_data.h"
#include "net/connection/connection.h"
#include "net/connection/server_time.h"
#include "net/records/challenge_payload.h"
#include "net/records/game_payload.h"
#include "net/records/lenient_int.h"
#include "net/records/player_list.h"
#include "platform/json/replacing_string_converter.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "platform/preferences.h"

namespace zorvex {

// Accepts exactly 32 ASCII-style letters or digits, so an error text, a blank or a key with a
// stray line break is refused. The cast to unsigned char is needed because isalnum is undefined
// for the negative values a plain char can hold.
bool LooksLikeUserKey(std::string_view text) {
    if (text.size() != 32) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

namespace exchange {
namespace {

using Outcome = ServerReply::Outcome;

constexpr const char* USER_PHP = "actions/user.php";
constexpr const char* GAME_PHP = "actions/game.php";
constexpr const char* GLOBAL_PHP = "actions/global.php";
constexpr const char* IAP_PHP = "actions/iap.php";

// The empty braces leave data without a value, and that absence is what marks the response as a
// failure to the caller.
ConnectionResponse failure(std::optional<std::string> message) { return ConnectionResponse(std::move(message), {}); }
// The std::any remembers the exact type put in, and dataAs finds it only under that same type.
// This is why callers write std::string("OK"): a bare literal would be stored as a const char* and
// a request for a std::string would get null.
ConnectionResponse success(std::any data) { return ConnectionResponse(std::nullopt, std::move(data)); }

// An empty std::function throws when called, so a caller that wants no result may pass an empty
// callback and the response is dropped.
void reply(const ResponseCallback& callback, ConnectionResponse response) {
    if (callback) callback(std::move(response));
}

// The status rule: success when "status" is a text that, lower-cased, contains "success".
bool statusSuccess(const json& answer) {
    // The status is tested before it is dereferenced, so an answer without a text status counts as
    // not successful. Case does not matter: "SUCCESS" and "success" both pass.
    const std::optional<std::string> status = TextMember(answer, "status");
    return status && LowerText(*status).find("success") != std::string::npos;
}

// What the object mapper reads (`read` gives a std::optional<T>); a mapping failure logs
// "Error:" with its text and gives nothing.
template <class Read>
auto mapped(Read read) -> decltype(read()) {
    // The return type is taken from read itself, so read must return an optional for the nullopt
    // below to compile. Callers then have one test for both a thrown mapping error and an empty
    // result.
    try {
        return read();
    } catch (const std::exception& e) {
        Log::log(std::string("Error:") + e.what());
        return std::nullopt;
    }
}

// Gathers what Send needs to know about one exchange. transport and unreadable are the texts for
// the two kinds of failure, and nullopt means none was given. The closing false is a starting
// value; routines that need other switches set them on the returned object before Send.
ExchangeRules rules(std::string_view name, AnswerForm form, std::optional<std::string> transport,
                    std::optional<std::string> unreadable = std::nullopt) {
    return ExchangeRules{name, form, std::move(transport), std::move(unreadable), false};
}

}  // namespace

// ---- feeds ----------------------------------------------------------------------------------

Routine gamePayload(ResponseCallback callback) {
    // This feed and the weekly one are fetched with a plain GET and carry no user key, so they do
    // not depend on a signed-in player.
    const std::string url = ServerBaseUrl() + "cron/payload.json";
    Log::log("REQUEST gamepayload " + url);
    HttpRequest request = HttpRequest::get(url);
    const ExchangeRules how = rules("gamepayload", AnswerForm::Text, Connection::MSG_CONNECTION);
    ServerReply r = co_await Send(std::move(request), how, callback);
    if (!r.readable()) co_return;
    Log::log(">>>>>> " + LoggedBody(r.body));
    MapperSettings settings;
    // The first string is two characters, a backslash and an n, and the second is one real
    // newline. The converter has to be in the settings before the text is mapped below.
    settings.converters.push_back(std::make_shared<ReplacingStringConverter>(std::string("\\n"), std::string("\n")));
    std::optional<GamePayload> result;
    // Has its own try block in place of mapped because it needs a different log text. A parse
    // error and an answer that maps to nothing both leave result empty and meet the same test
    // further down.
    try {
        result = JsonMapper::fromText<std::optional<GamePayload>>(r.body, settings);
    } catch (const std::exception& e) {
        Log::log(std::string("EXCEPTION PARSING CRON PAYLOAD :") + e.what());
        result.reset();
    }
    // Logged before the check on purpose of order: the log then shows the outcome of a failed
    // parse as well as a good one.
    Log::log("parsed = " + LoggedBody(JsonMapper::toText(result)));
    if (!result) {
        reply(callback, failure(Connection::MSG_CONNECTION));
        co_return;
    }
    reply(callback, success(std::move(*result)));
}

Routine weeklyLeaderboard(ResponseCallback callback) {
    HttpRequest request = HttpRequest::get(ServerBaseUrl() + "cron/weekly.json");
    const ExchangeRules how = rules("weekly", AnswerForm::Json, Connection::MSG_CONNECTION);
    ServerReply r = co_await Send(std::move(request), how, callback);
    if (!r.readable()) co_return;
    // Only the outer shape is checked: the answer must be an array. It is passed on as json
    // without mapping its rows, so an empty array is still a success and the caller must cope with
    // both no rows and odd rows.
    if (r.answer.type() != jsonType::_array) {
        reply(callback, failure(Connection::MSG_CONNECTION));
        co_return;
    }
    reply(callback, success(r.answer));
}

// ---- account --------------------------------------------------------------------------------

namespace {

// Selects the exchange name and the failure texts in keyExchange; both forms post to the same
// script and expect the same kind of key.
enum class KeyForm { Login, Signup };

// "login" and the user-name "signup": the answer is the key as plain text.
Routine keyExchange(KeyForm form, std::vector<HttpField> fields, ResponseCallback callback) {
    HttpRequest request = ServerPost(USER_PHP, std::move(fields));
    const ExchangeRules how = rules(form == KeyForm::Login ? "login" : "signup", AnswerForm::Text, Connection::MSG_NO_SERVER);
    ServerReply r = co_await Send(std::move(request), how, callback);
    if (!r.readable()) co_return;
    // Trimming lets a key with a trailing line break pass the 32-character test. Lower-casing
    // makes the search for "invalid" ignore case, and it also means the key handed to the caller
    // is in lower case.
    const std::string text = LowerText(TrimText(r.body));
    if (form == KeyForm::Login) {
        // Only the length is written, since on success the text is the user's key. A length of 32
        // in the log points to a key, any other length to a message.
        Log::log(">>RESPONSE (" + std::to_string(text.size()) + ")");
        // The refusal is looked for before the key test so that wrong credentials get their own
        // message. Text that is neither a refusal nor a key, such as an error page, ends as a
        // general login problem.
        if (text.find("invalid") != std::string::npos) {
            reply(callback, failure(Connection::MSG_BAD_CREDENTIALS));
        } else if (LooksLikeUserKey(text)) {
            reply(callback, success(text));
        } else {
            reply(callback, failure(Connection::MSG_LOGIN_PROBLEM));
        }
        co_return;
    }
    // Signup has one message for both cases, so a refusal and an unrecognisable answer are not
    // told apart here.
    if (text.find("invalid") != std::string::npos || !LooksLikeUserKey(text)) {
        reply(callback, failure(Connection::MSG_SIGNUP_PROBLEM));
        co_return;
    }
    reply(callback, success(text));
}

// A "user_key" member that is a key as the server issues them.
std::optional<std::string> keyMember(const json& answer) {
    // The shape is checked as well as the presence, so a member holding an empty or shortened text
    // gives nullopt and callers treat it like a missing key. Unlike keyExchange, the key keeps the
    // case the server sent.
    std::optional<std::string> key = TextMember(answer, "user_key");
    if (!key || !LooksLikeUserKey(*key)) return std::nullopt;
    return key;
}

}  // namespace

// Strings are taken by value, as in the other routines here: a coroutine can be suspended long
// after its caller has returned, and references to the caller's strings could then dangle.
Routine login(std::string username, std::string password, ResponseCallback callback) {
    std::vector<HttpField> fields{{"action", "login"}, {"username", username}, {"password", password}};
    co_await keyExchange(KeyForm::Login, std::move(fields), callback);
}

Routine signup(std::string username, std::string password, std::string email, std::string version,
               ResponseCallback callback) {
    // The one password fills both password fields, so the two always agree in the request.
    // Comparing two typed entries is up to the caller.
    std::vector<HttpField> fields{{"action", "signup"},          {"username", username},
                                  {"email_address", email},      {"password", password},
                                  {"password_confirm", password}, {"version", version}};
    co_await keyExchange(KeyForm::Signup, std::move(fields), callback);
}

Routine newSignup(std::string phone, std::string version, std::string referrer, ResponseCallback callback) {
    std::vector<HttpField> fields{{"action", "signup"}, {"phone_number", phone}, {"version", version}};
    // Sent only when there is a referrer, so the server sees a missing field and not an empty one.
    if (!referrer.empty()) fields.push_back({"referrer", referrer});
    HttpRequest request = ServerPost(USER_PHP, std::move(fields));
    const ExchangeRules how = rules("signup", AnswerForm::Json, Connection::MSG_NO_SERVER, Connection::MSG_CONNECTION);
    ServerReply r = co_await Send(std::move(request), how, callback);
    if (!r.readable()) co_return;
    // The word is searched for in the raw body, with case respected, and is not enough alone: a
    // valid key must also be present. If either is missing, control falls through to the failure
    // below, which prefers the server's own message.
    if (r.body.find("success") != std::string::npos) {
        if (std::optional<std::string> key = keyMember(r.answer)) {
            reply(callback, success(*key));
            co_return;
        }
    }
    reply(callback, failure(TextMember(r.answer, "message").value_or(Connection::MSG_CONNECTION)));
}

Routine socialLogin(std::string accessToken, std::string version, ResponseCallback callback) {
    std::vector<HttpField> fields{{"action", "social_login"}, {"access_token", accessToken}, {"version", version}};
    HttpRequest request = ServerPost(USER_PHP, std::move(fields));
    const ExchangeRules how = rules("social_login", AnswerForm::Json, Connection::MSG_NO_SERVER, Connection::MSG_CONNECTION);
    ServerReply r = co_await Send(std::move(request), how, callback);
    if (!r.readable()) co_return;
    // Both a successful status and a well-formed key are required. A success without a usable key
    // falls through to the failure, so the caller does not get a sign-in it cannot use.
    if (statusSuccess(r.answer)) {
        if (std::optional<std::string> key = keyMember(r.answer)) {
            // A missing new_account is read as "0", an existing account; only the text "1" marks
            // the account as new.
            reply(callback, success(SocialSignIn{*key, TextMember(r.answer, "new_account").value_or("0") == "1"}));
            co_return;
        }
    }
    reply(callback, failure(TextMember(r.answer, "message").value_or(Connection::MSG_CONNECTION)));
}

// First half of the phone check: it sends the number without a code. confirmCode uses the same
// action and adds confirmation_code. The answer holds nothing the caller needs beyond its status,
// so success is the text "OK".
Routine confirmPhone(std::string phone, std::string userKey, ResponseCallback callback) {
    std::vector<HttpField> fields{{"action", "confirm_phone"}, {"phone_number", phone}};
    if (!userKey.empty()) fields.push_back({"userkey", userKey});
    HttpRequest request = ServerPost(USER_PHP, std::move(fields));
    const ExchangeRules how = rules("confirm_phone", AnswerForm::Json, Connection::MSG_CONNECTION);
    ServerReply r = co_await Send(std::move(request), how, callback);
    if (!r.readable()) co_return;
    if (statusSuccess(r.answer)) {
        reply(callback, success(std::string("OK")));
    } else {
        reply(callback, failure(TextMember(r.answer, "message").value_or(Connection::MSG_CONNECTION)));
    }
}

// Second half of the phone check. Success has two forms, both a std::string: "OK" when the answer
// names no key, or the 32-character key when it does. The caller has to tell them apart by
// content, because the stored type is the same.
Routine confirmCode(std::string phone, std::string code, std::string userKey, ResponseCallback callback) {
    Log::log("CONFIRM CODE");
    std::vector<HttpField> fields{{"action", "confirm_phone"}, {"phone_number", phone}, {"confirmation_code", code}};
    if (!userKey.empty()) fields.push_back({"user_key", userKey});
    HttpRequest request = ServerPost(USER_PHP, std::move(fields));
    const ExchangeRules how = rules("confirm_phone", AnswerForm::Json, Connection::MSG_CONNECTION);
    ServerReply r = co_await Send(std::move(request), how, callback);
    if (!r.readable()) co_return;
    if (!statusSuccess(r.answer)) {
        reply(callback, failure(TextMember(r.answer, "message").value_or(Connection::MSG_CONNECTION)));
        co_return;
    }
    // Presence is tested apart from validity. A missing key is a normal success, while a key that
    // is present but malformed is a failure; using keyMember alone would merge the two.
    if (!r.answer.has("user_key")) {
        reply(callback, success(std::string("OK")));
        co_return;
    }
    // The caller stores the key: only a key as the server issues them will do.
    if (std::optional<std::string> key = keyMember(r.answer)) {
        reply(callback, success(*key));
    } else {
        reply(callback, failure(Connection::MSG_CONNECTION));
    }
}

namespace {

// "update_username" and "merge_accounts".
Routine usernameExchange(std::vector<HttpField> fields, ResponseCallback callback) {
    // Copied out before fields is moved into the request, after which the vector's contents can no
    // longer be relied on. Callers must put the action first, because that value also becomes the
    // name of the exchange.
    const std::string name = fields.front().value;
    HttpRequest request = ServerPost(USER_PHP, std::move(fields));
    const ExchangeRules how = rules(name, AnswerForm::Json, Connection::MSG_CONNECTION, Connection::MSG_USERNAME_PROBLEM);
    ServerReply r = co_await Send(std::move(request), how, callback);
    if (!r.readable()) co_return;
    if (statusSuccess(r.answer)) {
        reply(callback, success(std::string("OK")));
        co_return;
    }
    reply(callback, failure(TextMember(r.answer, "message").value_or(Connection::MSG_USERNAME_PROBLEM)));
}

}  // namespace

Routine updateUsername(std::string userKey, std::string username, ResponseCallback callback) {
    std::vector<HttpField> fields{{"action", "update_username"}, {"user_key", userKey}, {"username", username}};
    co_await usernameExchange(std::move(fields), callback);
}

// Shares usernameExchange with updateUsername, so its fallback text is the user-name one too. The
// order of the keys matters: the phone account is sent as the old key and the user-name account as
// the new one.
Routine mergeAccounts(std::string phoneUserKey, std::string usernameUserKey, ResponseCallback callback) {
    std::vector<HttpField> fields{
        {"action", "merge_accounts"}, {"old_userkey", phoneUserKey}, {"new_userkey", usernameUserKey}};
    co_await usernameExchange(std::move(fields), callback);
}

Routine userInfo(std::string userKey, ResponseCallback callback) {
    HttpRequest request = ServerPost(USER_PHP, {{"action", "userinfo"}, {"user_key", userKey}});
    const ExchangeRules how = rules("userinfo", AnswerForm::Checked, Connection::MSG_CONNECTION);
    ServerReply r = co_await Send(std::move(request), how, callback);
    if (!r.readable()) co_return;
    std::optional<FullUserPayload> record =
        mapped([&] { return JsonMapper::fromJson<std::optional<FullUserPayload>>(r.answer); });
    // A record can map without error and still name nobody, for example when its id is 0.
    // Requiring a positive id keeps such a record from reaching the caller as a user.
    if (!record || record->id <= 0) {
        reply(callback, failure(Connection::MSG_CONNECTION));
        co_return;
    }
    reply(callback, success(std::move(*record)));
}

// The content of the answer is not examined: a readable reply is enough for "OK". The star count
// is sent as given, so its range is the caller's to keep.
Routine review(std::string userKey, int stars, ResponseCallback callback) {
    HttpRequest request = ServerPost(USER_PHP, {{"action", "review"}, {"userkey", userKey}, {"rating", std::to_string(stars)}, {"review", "NONE"}});
    const ExchangeRules how = rules("review", AnswerForm::Text, Connection::MSG_CONNECTION);
    ServerReply r = co_await Send(std::move(request), how, callback);
    if (r.readable()) reply(callback, success(std::string("OK")));
}

Routine checkHighscore(std::string userKey, int boardScore, ResponseCallback callback) {
    // Silent on every failure: a redirect or an empty answer is no "false".
    HttpRequest request = ServerPost(USER_PHP, {{"action", "check_high_score"}, {"user_key", userKey}});
    const ExchangeRules how = rules("check_high_score", AnswerForm::Text, std::nullopt);
    ServerReply r = co_await Send(std::move(request), how, callback);
    if (!r.readable()) co_return;
    Preferences& prefs = Preferences::current();
    const std::string& body = r.body;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The answer clears all three stored entries together, so no old value or shown mark
    // outlives the flag, and the callback is not run.
    if (body.rfind("false", 0) == 0) {
        Log::log("highscore=false");
        prefs.deleteKey(prefs::DAILY_HIGH_SCORE);
        prefs.deleteKey(prefs::DAILY_HIGH_SCORE_VALUE);
        prefs.deleteKey(prefs::DAILY_HIGH_SCORE_SHOWN);
        co_return;
    }
    // The number wanted is the second field of a colon-separated text. For "true:1500:7" the view
    // becomes "1500:7" and then "1500"; for "true:1500" there is no further colon and the rest is
    // used whole. An answer without a colon or a number leaves the preferences as they were.
    const std::size_t colon = body.find(':');
    if (colon == std::string::npos) {
        Log::log("highscore=? (" + std::to_string(body.size()) + " characters)");
        co_return;
    }
    // A view into r.body, not a copy. It stays valid because the reply lives in this routine until
    // the end.
    std::string_view second(body);
    second = second.substr(colon + 1);
    if (std::size_t next = second.find(':'); next != std::string_view::npos) second = second.substr(0, next);
    std::optional<std::int32_t> value = parseInt32(second);
    if (!value) {
        Log::log("highscore=? (" + std::to_string(body.size()) + " characters)");
        co_return;
    }
    Log::log("highscore=" + std::to_string(*value));
    // Must run before the new value is stored, since it compares the board with the previous one.
    // With 1200 stored and a board of 1800 the shown mark is removed; with a board of 1200 or less
    // it stays. A missing value counts as 0.
    if (prefs.getInt(prefs::DAILY_HIGH_SCORE_VALUE, 0) < boardScore) prefs.deleteKey(prefs::DAILY_HIGH_SCORE_SHOWN);
    prefs.setString(prefs::DAILY_HIGH_SCORE, "true");
    prefs.setInt(prefs::DAILY_HIGH_SCORE_VALUE, *value);
    prefs.save();
    reply(callback, success(*value));
}

// ---- game -----------------------------------------------------------------------------------

namespace {

// A sound new game: an id above 0 and a first number from 1 to 1000.
std::optional<GameData> readGameData(const json& data, const std::optional<std::string>& challengeID) {
    if (data.type() != jsonType::_object) return std::nullopt;
    // The types are checked before the numbers are read, so an answer lacking either figure gives
    // nullopt here and does not reach the range test.
    if (data.getType("gameId", jsonType::_number).type() != jsonType::_number ||
        data.getType("value", jsonType::_number).type() != jsonType::_number)
        return std::nullopt;
    // The id is read as 64 bits, wider than the first number, and then kept as text. The range
    // test rejects a value of 0 or 1001 and accepts 1 and 1000.
    const long long id = NumberToInt64(data.getNumber("gameId"));
    const std::int32_t value = NumberToInt32(data.getNumber("value"));
    if (id <= 0 || value < 1 || value > 1000) return std::nullopt;
    GameData game;
    game.gameID = std::to_string(id);
    game.initialValue = value;
    // Everything from here on is optional: a missing position becomes 0, and a speedplay that is
    // absent or cannot be parsed leaves the field at its default. None of these can turn a
    // playable game into a failure.
    game.initialPosition = data.has("position") ? NumberToInt32(data.getNumber("position")) : 0;
    if (std::optional<std::string> speed = TextMember(data, "speedplay")) {
        if (auto end = ParseRoundTripTime(*speed)) game.speedPlay = *end;
    }
    // Today's total is optional (an older server leaves it out); a figure that is not a day's total is ignored.
    const json today = data.has("today") ? data.getType("today", jsonType::_object) : json();
    if (today.type() == jsonType::_object && today.has("score") &&
        today.getType("score", jsonType::_number).type() == jsonType::_number) {
        const std::int32_t score = NumberToInt32(today.getNumber("score"));
        // Zero is kept, because a day with no points yet is a real total; only a negative figure
        // is dropped.
        if (score >= 0) game.todayScore = score;
    }
    // Taken from the request and not from the answer, so the game carries the id the player asked
    // for. An empty id is treated like none, matching the test in newGameAttempt.
    if (challengeID && !challengeID->empty()) game.challengeID = challengeID;
    return game;
}

// One attempt: Failed (transport, unreadable) is the chain's to retry; Reported means the
// error dialog is up; Answer means the callback ran.
RoutineOf<Outcome> newGameAttempt(std::string userKey, std::optional<std::string> challengeID, std::string requestKey,
                                  ResponseCallback callback) {
    std::vector<HttpField> fields{{"action", "newgame"}, {"user_key", userKey}};
    if (challengeID && !challengeID->empty()) {
        fields.push_back({"challenge_id", *challengeID});
    } else {
        Log::log("Request Game");
    }
    // The same key arrives on each attempt of one chain, which lets a repeated request be
    // recognised as the same one.
    if (!requestKey.empty()) fields.push_back({"request_key", requestKey});
    ExchangeRules how = rules("newgame", AnswerForm::Envelope, Connection::MSG_CONNECTION);
    // Set before Send so that this chain, and not the general handling, decides what follows a
    // failure: newGame reads the returned outcome and may try again.
    how.handlesFailures = true;
    HttpRequest request = ServerPost(GAME_PHP, std::move(fields));
    ServerReply r = co_await Send(std::move(request), how, callback);
    if (!r.body.empty()) Log::log("data========= " + LoggedBody(r.body));
    if (!r.readable()) co_return r.outcome;
    if (std::optional<GameData> game = readGameData(r.answer.getObject("data"), challengeID)) {
        // The server's time and the local arrival are taken from one AnswerTime, so they describe
        // the same moment and the game can relate its later clock readings to the server's.
        const AnswerTime at = AnswerTime::arrivedNow(r.date);
        game->serverTime = at.serverNow;
        game->answeredAt = at.arrival;
        reply(callback, success(std::move(*game)));
    } else {
        Log::warning("newgame: the answer names no playable game");
        reply(callback, failure(Connection::MSG_CONNECTION));
    }
    // Also returned when the game was not playable. The callback has then already had its failure,
    // and a retry would call it a second time.
    co_return Outcome::Answer;
}

// The name of one new-game chain: 32 hex digits from the system's entropy, so that no two
// chains (of this run or any other) share it.
std::string newRequestKey() {
    std::random_device entropy;
    static constexpr char hex[] = "0123456789abcdef";
    std::string key;
    for (int i = 0; i < 8; ++i) {
        const unsigned word = entropy();
        // Takes the low four bits of each of the word's four bytes, giving four digits per word
        // and 32 over eight words. A word of 0x12345678 adds "8642", since the shifts run from the
        // lowest byte up.
        for (int shift = 0; shift < 32; shift += 8) key.push_back(hex[(word >> shift) & 0xf]);
    }
    return key;
}

}  // namespace

// Runs attempts until one is answered or reported, or the limit is reached. If all fail, three
// requests go out with two seconds after each, and the fourth pass gives the callback the
// connection message without sending.
Routine newGame(std::string userKey, std::optional<std::string> challengeID, ResponseCallback callback) {
    // Made once, outside the loop, so that all attempts of this call share it. A key made inside
    // the loop would make a retry look like a new request.
    const std::string requestKey = newRequestKey();
    for (;;) {
        Log::warning("NEW GAME");
        // The counter is raised before the test, so 1, 2 and 3 go on and 4 gives up. It lives
        // outside this routine and keeps its value between calls, so each way out has to set it
        // back to 0 or a later call would start with fewer attempts.
        if (++Connection::count >= 4) {
            Connection::count = 0;
            if (callback) callback(ConnectionResponse(std::string(Connection::MSG_CONNECTION), {}));
            co_return;
        }
        // Named arguments: GCC 12 destroys temporaries of a co_await expression twice.
        std::string key = userKey;
        std::optional<std::string> challenge = challengeID;
        std::string chain = requestKey;
        ResponseCallback then = callback;
        const Outcome outcome = co_await newGameAttempt(std::move(key), std::move(challenge), std::move(chain), std::move(then));
        // Only this outcome is repeated, and the counter is deliberately left standing on this
        // path so that the limit can be reached.
        if (outcome == Outcome::Failed) {
            co_await seconds(2);
            continue;
        }
        Connection::count = 0;
        if (outcome == Outcome::Reported) {
            // The pause leaves the error dialog on screen long enough to read. The dialogs are
            // then closed before the scene changes, so none is left over the main menu.
            co_await seconds(5);
            ConnectionEffects::current().CloseAll();
            ConnectionEffects::current().BackToMainMenu();
        }
        co_return;
    }
}

namespace {

enum class UndoKind { Free, Use };

// The ad network's signed reward callback, as the server checks it before crediting a reward.
void addReward(std::vector<HttpField>& fields, const std::optional<AdRewardCallback>& reward) {
    if (!reward) return;
    fields.push_back({"ad_unit", reward->adUnit});
    fields.push_back({"transaction_id", reward->transactionId});
    fields.push_back({"reward_time", std::to_string(reward->timeMs)});
    fields.push_back({"signature", reward->signature});
}

// Common to both undo requests. kind selects the action name and how "data" is judged; heldUndos
// matters only for Use, as the balance to report when the answer gives none.
Routine undoExchange(UndoKind kind, std::string userKey, std::string gameId, std::int32_t heldUndos,
                     std::optional<AdRewardCallback> reward, ResponseCallback callback) {
    const char* action = kind == UndoKind::Free ? "free_undo" : "undo";
    std::vector<HttpField> fields{{"action", action}, {"user_key", userKey}, {"game_id", gameId}};
    addReward(fields, reward);
    HttpRequest request = ServerPost(GAME_PHP, std::move(fields));
    const ExchangeRules how = rules(action, AnswerForm::Envelope, Connection::MSG_CONNECTION_ERROR);
    ServerReply r = co_await Send(std::move(request), how, callback);
    if (!r.body.empty()) Log::log("data========= " + LoggedBody(r.body));
    if (!r.readable()) co_return;
    // Fetched by position so that it keeps whatever type it has: a free undo may be granted by a
    // text, an object or true, and the type is what decides.
    const json data = r.answer.value(static_cast<std::size_t>(r.answer.indexOf("data")));
    if (kind == UndoKind::Free) {
        // The server grants it with a text ("OK") or an object; null or false grants nothing.
        if (data.type() == jsonType::_string || data.type() == jsonType::_object ||
            (data.type() == jsonType::_boolean && data.boolean_value())) {
            reply(callback, success(std::string("OK")));
        } else {
            reply(callback, failure(Connection::MSG_CONNECTION_ERROR));
        }
        co_return;
    }
    // A used undo answers with its object; "undos", when present, is the new balance.
    if (data.type() != jsonType::_object ||
        (data.has("undos") && (data.getType("undos", jsonType::_number).type() != jsonType::_number ||
                               data.getNumber("undos") < 0))) {
        reply(callback, failure(Connection::MSG_CONNECTION_ERROR));
        co_return;
    }
    reply(callback, success(data.has("undos") ? NumberToInt32(data.getNumber("undos")) : heldUndos));
}

}  // namespace

// Passes 0 as the held balance because the Free branch answers "OK" and does not read it. No
// reward means no reward fields in the request.
Routine freeUndo(std::string userKey, std::string gameId, ResponseCallback callback) {
    co_await undoExchange(UndoKind::Free, std::move(userKey), std::move(gameId), 0, std::nullopt, callback);
}

Routine freeUndo(std::string userKey, std::string gameId, std::optional<AdRewardCallback> reward,
                 ResponseCallback callback) {
    co_await undoExchange(UndoKind::Free, std::move(userKey), std::move(gameId), 0, std::move(reward), callback);
}

// heldUndos comes back unchanged when the server names no balance, so the caller must pass the
// figure it wants to see in that case.
Routine useUndo(std::string userKey, std::string gameId, std::int32_t heldUndos, ResponseCallback callback) {
    co_await undoExchange(UndoKind::Use, std::move(userKey), std::move(gameId), heldUndos, std::nullopt, callback);
}

Routine rewardedAdComplete(std::string userKey, std::optional<AdRewardCallback> reward, std::int32_t heldUndos,
                           ResponseCallback callback) {
    std::vector<HttpField> fields{{"action", "rewarded_ad_complete"}, {"user_key", userKey}};
    addReward(fields, reward);
    const ExchangeRules how = rules("rewarded_ad_complete", AnswerForm::Json, Connection::MSG_CONNECTION_ERROR);
    ServerReply r = co_await Send(ServerPost(USER_PHP, std::move(fields)), how, callback);
    if (!r.body.empty()) Log::log("data========= " + LoggedBody(r.body));
    if (!r.readable()) co_return;
    if (!statusSuccess(r.answer)) {
        reply(callback, failure(TextMember(r.answer, "message").value_or(Connection::MSG_UNKNOWN_ERROR)));
        co_return;
    }
    // More lenient than undoExchange: an unusable "undos" does not undo the success. With 5 held,
    // an answer of 8 reports 8, while a missing or negative figure reports 5. The member is read
    // from the answer itself, not from inside "data".
    const bool named = r.answer.getType("undos", jsonType::_number).type() == jsonType::_number &&
                       r.answer.getNumber("undos") >= 0;
    reply(callback, success(named ? NumberToInt32(r.answer.getNumber("undos")) : heldUndos));
}

// ---- lists ----------------------------------------------------------------------------------

namespace {

// The "data" of a list answer ("winners", "todayscores"), or nullopt after reporting the
// failure: an answer without "code" and without "data" says nothing, so it is the
// connection message.
RoutineOf<std::optional<json>> listAnswer(std::string_view name, HttpRequest request, const ResponseCallback& callback) {
    const ExchangeRules how = rules(name, AnswerForm::Checked, Connection::MSG_CONNECTION);
    ServerReply r = co_await Send(std::move(request), how, callback);
    if (!r.body.empty()) Log::log("data======" + LoggedBody(r.body));
    if (!r.readable()) co_return std::nullopt;
    if (!r.answer.has("data")) {
        reply(callback, failure(Connection::MSG_CONNECTION));
        co_return std::nullopt;
    }
    // The whole answer is returned, not just the member that was checked, so callers still pick
    // out "data" themselves.
    co_return r.answer;
}

}  // namespace

Routine winners(std::string userKey, int userId, ResponseCallback callback) {
    HttpRequest request =
        ServerPost(GLOBAL_PHP, {{"action", "winners"}, {"user_id", std::to_string(userId)}, {"user_key", userKey}});
    std::optional<json> answer = co_await listAnswer("winners", std::move(request), callback);
    if (!answer) co_return;
    Log::log("winners === " + LoggedBody(answer->stringify()));
    // The record is wrapped in an optional because mapped needs an empty value to return when the
    // mapping throws.
    std::optional<PlayerListObject> list =
        mapped([&] { return std::optional<PlayerListObject>(JsonMapper::fromJson<PlayerListObject>(*answer)); });
    if (!list) {
        reply(callback, failure(Connection::MSG_CONNECTION));
        co_return;
    }
    Winners result;
    // The size is known, so one reservation avoids repeated growth. Rows keep the server's order,
    // and an empty list is still a success.
    result.Data.reserve(list->Data.size());
    for (const auto& row : list->Data) result.Data.push_back(PlayerListObject::ConvertToWinner(row));
    reply(callback, success(std::move(result)));
}

Routine todayScores(std::string userKey, std::string userId, ResponseCallback callback) {
    HttpRequest request = ServerPost(GLOBAL_PHP, {{"action", "todayscores"}, {"user_id", userId}, {"user_key", userKey}});
    std::optional<json> answer = co_await listAnswer("todayscores", std::move(request), callback);
    if (!answer) co_return;
    // Only "data" is read: the answer's other members are no part of the record.
    json wrapped = json::_object();
    // The position is valid here because listAnswer has already made sure that "data" exists.
    wrapped._set("data", answer->value(static_cast<std::size_t>(answer->indexOf("data"))));
    std::optional<DailyRounds> rounds = mapped([&] { return JsonMapper::fromJson<std::optional<DailyRounds>>(wrapped); });
    if (!rounds) {
        reply(callback, failure(Connection::MSG_CONNECTION));
    } else {
        reply(callback, success(std::move(*rounds)));
    }
}

// ---- social and challenges ------------------------------------------------------------------

Routine searchUser(std::string userKey, std::string term, ResponseCallback callback) {
    Log::log("SEARCH USER = " + term);
    HttpRequest request = ServerPost(USER_PHP, {{"action", "search"}, {"user_key", userKey}, {"term", term}});
    const ExchangeRules how = rules("search", AnswerForm::Text, Connection::MSG_CONNECTION);
    ServerReply r = co_await Send(std::move(request), how, callback);
    if (!r.readable()) co_return;
    Log::log(">>>" + LoggedBody(r.body));
    std::optional<json> answer;
    // Fewer than six characters after trimming is too short to hold a player, so it is not parsed.
    // "[]" therefore ends as no users found, the same message as text that cannot be parsed.
    if (TrimText(r.body).size() >= 6) answer = ParseAnswer(r.body);
    if (!answer) {
        reply(callback, failure(Connection::MSG_NO_USERS));
        co_return;
    }
    Log::log("JSON OK");
    std::vector<UserChallengePayload> players;
    const std::size_t n = answer->length();
    for (std::size_t i = 0; i < n; ++i) {
        try {
            json element = answer->getObject(static_cast<int>(i));
            // Thrown to share the one exit in the catch below with a mapping error.
            if (element.type() != jsonType::_object) throw MappingError("element " + std::to_string(i) + " is no object");
            UserChallengePayload player = JsonMapper::fromJson<UserChallengePayload>(element);
            players.push_back(std::move(player));
        } catch (const std::exception& e) {
            Log::log(std::string("Error:") + e.what());
            // The first bad element ends the list but keeps those before it. If the second of
            // three is bad, the caller gets one player; if the first is bad, the list is empty and
            // counts as no users.
            break;
        }
    }
    Log::log("LIST COUNT =" + std::to_string(players.size()));
    if (players.empty()) {
        reply(callback, failure(Connection::MSG_NO_USERS));
    } else {
        reply(callback, success(std::move(players)));
    }
}

Routine addFriend(std::string userKey, std::string code, ResponseCallback callback) {
    HttpRequest request = ServerPost(USER_PHP, {{"action", "add_friend"}, {"user_key", userKey}, {"code", code}});
    const ExchangeRules how = rules("add_friend", AnswerForm::Json, Connection::MSG_CONNECTION);
    ServerReply r = co_await Send(std::move(request), how, callback);
    if (!r.readable()) co_return;
    Log::log(LoggedBody(r.body));
    const json data = r.answer.getObject("data");
    // In the answer, "code" marks an error, unlike the friend code sent in the request. It wins
    // even when "data" is an object, and the server's message is used when there is one.
    if (r.answer.has("code") || data.type() != jsonType::_object) {
        reply(callback, failure(TextMember(r.answer, "message").value_or(Connection::MSG_CONNECTION)));
        co_return;
    }
    LeaderboardEntryPayload entry;
    UserPayload user;
    user.id = NumberToInt32(data.getNumber("id"));
    user.username = data.getString("username");
    user.profile_image = data.getString("profile");
    entry.user = user;
    // A new friend may have no score yet; a missing one becomes 0 so that the entry can still take
    // a place in a list.
    entry.score = data.has("score") ? NumberToInt32(data.getNumber("score")) : 0;
    reply(callback, success(std::move(entry)));
}

Routine follow(std::string userKey, int userId, bool follow, ResponseCallback callback) {
    // The chosen word serves both as the form's action and as the name in the rules, so the two
    // stay in step.
    const char* action = follow ? "follow" : "unfollow";
    HttpRequest request = ServerPost(USER_PHP, {{"action", action}, {"user_key", userKey}, {"user_id", std::to_string(userId)}});
    const ExchangeRules how = rules(action, AnswerForm::Json, Connection::MSG_CONNECTION);
    ServerReply r = co_await Send(std::move(request), how, callback);
    if (!r.readable()) co_return;
    Log::log(LoggedBody(r.body));
    if (statusSuccess(r.answer)) {
        reply(callback, success(std::string("OK")));
    } else {
        reply(callback, failure(TextMember(r.answer, "message").value_or(Connection::MSG_CONNECTION)));
    }
}

Routine sendContacts(std::string userKey, std::string contacts, ResponseCallback callback) {
    HttpRequest request = ServerPost(USER_PHP, {{"action", "send_contacts"}, {"user_key", userKey}, {"contacts", contacts}});
    const ExchangeRules how = rules("send_contacts", AnswerForm::Text, Connection::MSG_CONNECTION);
    ServerReply r = co_await Send(std::move(request), how, callback);
    if (!r.readable()) co_return;
    Log::log(LoggedBody(r.body));
    const std::string trimmed = TrimText(r.body);
    // A bare number of at most four characters is the amount earned: "25" followed by a line break
    // trims to "25" and gives 25. Anything longer, or short text that is not a number, is taken as
    // the server's message and passed on untrimmed.
    if (trimmed.size() <= 4) {
        if (std::optional<std::int32_t> earned = parseInt32(trimmed)) {
            reply(callback, success(*earned));
            co_return;
        }
    }
    reply(callback, failure(r.body));
}

// Prepares the picture before it contacts the server. Each step that fails leaves encoded empty,
// so one test covers a photo that cannot be decoded, scaled or encoded, and no request is sent for
// it.
Routine uploadPhoto(std::string userKey, std::string pngBytes, ResponseCallback callback) {
    const PictureCodec& codec = PictureCodec::current();
    std::optional<Picture> photo = codec.decode(pngBytes);
    std::optional<std::string> encoded;
    if (photo && !photo->empty()) {
        const int side = std::min(photo->width, photo->height);
        // Cuts the largest centred square. A photo of 1200 by 800 has a side of 800 and starts at
        // x 200, y 0, losing 200 columns on each side.
        Picture square = cropPicture(*photo, (photo->width - side) / 2, (photo->height - side) / 2, side, side);
        // Sides up to 530 are kept as they are, so a picture just over 512 is not resampled for a
        // few pixels. A larger one becomes 512 by 512; if scaling fails, the empty picture stops
        // the upload.
        if (side > 530) {
            if (std::optional<Picture> scaled = codec.scaleBilinear(square, 512, 512)) square = std::move(*scaled);
            else square = Picture{};
        }
        if (!square.empty()) encoded = codec.encodePng(square);
    }
    if (!encoded) {
        Log::warning("the photo could not be prepared for upload");
        reply(callback, failure(Connection::MSG_PHOTO_PROBLEM));
        co_return;
    }
    HttpRequest request = ServerPost(USER_PHP, {{"action", "profile_image"}, {"userkey", userKey}, {"image", Base64Encode(*encoded)}});
    const ExchangeRules how = rules("profile_image", AnswerForm::Json, Connection::MSG_CONNECTION, Connection::MSG_PHOTO_PROBLEM);
    ServerReply r = co_await Send(std::move(request), how, callback);
    if (!r.readable()) co_return;
    // The address is installed and loaded by the caller: only a text will do, and an error
    // envelope's message is no address.
    const std::optional<std::string> address = TextMember(r.answer, "message");
    // The same member holds the address on success and the error text on failure, so the signs of
    // an error are checked first. Without them an error text could be returned as an address.
    if (TextMember(r.answer, "status") == std::optional<std::string>("error") || r.answer.has("code") || !address) {
        reply(callback, failure(Connection::MSG_PHOTO_PROBLEM));
        co_return;
    }
    reply(callback, success(*address));
}

Routine challenges(std::string userKey, ResponseCallback callback) {
    HttpRequest request = ServerPost(USER_PHP, {{"action", "challenges"}, {"user_key", userKey}});
    const ExchangeRules how = rules("challenges", AnswerForm::Text, Connection::MSG_CONNECTION);
    ServerReply r = co_await Send(std::move(request), how, callback);
    if (!r.readable()) co_return;
    // Turns away bodies too short to hold a list, such as the four characters of "null", before
    // any mapping is tried.
    if (r.body.size() < 5) {
        reply(callback, failure(Connection::MSG_CONNECTION));
        co_return;
    }
    std::optional<ChallengePayload> list =
        mapped([&] { return JsonMapper::fromText<std::optional<ChallengePayload>>(r.body); });
    // One list with entries is enough. Only when both are empty is there nothing to show, and that
    // is reported like a failed exchange.
    if (!list || (list->active.empty() && list->suggestions.empty())) {
        reply(callback, failure(Connection::MSG_CONNECTION));
    } else {
        reply(callback, success(std::move(*list)));
    }
}

Routine requestChallenge(std::string userKey, int opponentID, int wagerAmount, ResponseCallback callback) {
    HttpRequest request = ServerPost(USER_PHP, {{"action", "challenge_request"}, {"userkey", userKey}, {"opponent_id", std::to_string(opponentID)}, {"undo_wager", std::to_string(wagerAmount)}});
    const ExchangeRules how = rules("challenge_request", AnswerForm::Text, Connection::MSG_CONNECTION);
    ServerReply r = co_await Send(std::move(request), how, callback);
    if (!r.readable()) co_return;
    // Compared before the blank test and the success branch, since "0" is not blank and would
    // otherwise be taken for a challenge id. Any other text is handed on as the id, untrimmed.
    if (r.body == "0") {
        reply(callback, failure(Connection::MSG_USER_NOT_AVAILABLE));
    } else if (TrimText(r.body).empty()) {
        reply(callback, failure(Connection::MSG_CONNECTION));  // no challenge id
    } else {
        reply(callback, success(r.body));
    }
}

Routine answerChallenge(std::string userKey, std::string challengeID, bool accept, ResponseCallback callback) {
    const char* action = accept ? "challenge_accept" : "challenge_decline";
    ExchangeRules how = rules(action, AnswerForm::Text, Connection::MSG_CONNECTION);
    how.emptyIsAnswer = true;  // nothing: the challenge is not available
    HttpRequest request = ServerPost(USER_PHP, {{"action", action}, {"userkey", userKey}, {"challenge_id", challengeID}});
    ServerReply r = co_await Send(std::move(request), how, callback);
    if (!r.readable()) co_return;
    // Both forms mean that the challenge is gone, and the message depends on whether the player
    // was accepting or declining. This has to come before parsing, which would lead these answers
    // to the general connection message.
    if (r.body.empty() || r.body == "null") {
        reply(callback, failure(accept ? Connection::MSG_ACCEPT_NOT_AVAILABLE : Connection::MSG_DECLINE_NOT_AVAILABLE));
        co_return;
    }
    std::optional<json> answer = ParseAnswer(r.body);
    // Success needs the answer to name the very challenge that was sent. An empty challengeID is
    // refused first, so an answer with an empty id cannot match it, and a missing id differs from
    // any text.
    if (!challengeID.empty() && answer && TextMember(*answer, "id") == std::optional<std::string>(challengeID)) {
        reply(callback, success(challengeID));
    } else {
        reply(callback, failure(Connection::MSG_CONNECTION));
    }
}

// ---- store ----------------------------------------------------------------------------------

Routine validatePurchase(std::string userKey, ProductPurchased product, ResponseCallback callback) {
    std::vector<HttpField> fields{{"action", "validate"},
                                  {"user_key", userKey},
                                  {"product_id", product.ProductId},
                                  {"transaction_id", product.TransactionId}};
    // Receipt and signature are sent only when the purchase has them, so a missing one is left out
    // of the form and not sent as an empty text.
    if (product.Receipt) fields.push_back({"receipt", *product.Receipt});
    if (product.Signature) fields.push_back({"signature", *product.Signature});
    fields.push_back({"store", "Google"});
    HttpRequest request = ServerPost(IAP_PHP, std::move(fields));
    const ExchangeRules how = rules("validate", AnswerForm::Json, Connection::MSG_CONNECTION, Connection::MSG_PURCHASE_PROBLEM);
    ServerReply r = co_await Send(std::move(request), how, callback);
    if (!r.readable()) co_return;
    // The type is checked before the value, so the purchase passes only on a real boolean true. A
    // missing "valid", or one of another type, goes to the failure below with the server's message
    // when there is one.
    if (r.answer.getType("valid", jsonType::_boolean).type() == jsonType::_boolean && r.answer.getBoolean("valid")) {
        reply(callback, success(std::string("OK")));
        co_return;
    }
    reply(callback, failure(TextMember(r.answer, "message").value_or(Connection::MSG_PURCHASE_PROBLEM)));
}

}  // namespace exchange
}  // namespace zorvex
