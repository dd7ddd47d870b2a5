#include "net/connection/connection.h"

#include <algorithm>
#include <cctype>

#include "app/settings/preference_keys.h"
#include "game/session/game.h"
#include "net/ads/ad_manager.h"
#include "net/connection/base64.h"
#include "net/records/game_payload.h"
#include "net/records/lenient_int.h"
#include "net/records/player_list.h"
#include "platform/json/replacing_string_converter.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "platform/preferences.h"

namespace zorvex {
namespace {

constexpr const char* USER_PHP = "actions/user.php";
constexpr const char* GAME_PHP = "actions/game.php";
constexpr const char* GLOBAL_PHP = "actions/global.php";
constexpr const char* IAP_PHP = "actions/iap.php";

using Callback = Connection::Callback;

ConnectionResponse failure(std::optional<std::string> message) { return ConnectionResponse(std::move(message), {}); }
ConnectionResponse success(std::any data) { return ConnectionResponse(std::nullopt, std::move(data)); }
ConnectionResponse neither() { return ConnectionResponse(std::nullopt, {}); }

void reply(const Callback& callback, ConnectionResponse response) {
    if (callback) callback(std::move(response));
}

// The stored user key, when there is one.
std::optional<std::string> storedKey() {
    const std::string& key = Game::settings().userKey;
    if (key.empty()) return std::nullopt;
    return key;
}
std::string userKey() { return Game::settings().userKey; }

void storeKey(const std::string& key) {
    AppSettings& settings = Game::settings();
    settings.userKey = key;
    settings.Save();
}

// The status rule: success when "status" exists and its text, lower-cased, contains "success".
bool statusSuccess(const json& answer) {
    return answer.has("status") && LowerText(answer.getString("status")).find("success") != std::string::npos;
}
std::optional<std::string> answerMessage(const json& answer) {
    if (answer.has("message")) return answer.getString("message");
    return std::nullopt;
}

// The error dialog: "Error", the answer's message (when `requireCode`, only an answer with a
// "code" lends its message), on top of any open dialog.
void showErrorDialog(const json& answer, bool requireCode) {
    std::string text = Connection::MSG_UNKNOWN_ERROR;
    if (answer.has("message") && (!requireCode || answer.has("code"))) text = answer.getString("message");
    ConnectionEffects::current().ShowSimpleDialog("Error", text, nullptr, std::nullopt, ConnectionEffects::NEW_INSTANCE);
}

// The envelope of "userinfo", "winners" and "todayscores".
enum class Envelope { Expired, Error, Data, Neither };

Envelope readEnvelope(const json& answer) {
    if (answer.has("code")) {
        if (NumberToInt32(answer.getNumber("code")) == Connection::ERROR_USER_NOT_SIGNED) {
            Connection::logout();
            return Envelope::Expired;
        }
        showErrorDialog(answer, true);
        return Envelope::Error;
    }
    return answer.has("data") ? Envelope::Data : Envelope::Neither;
}

// ---- feeds ----------------------------------------------------------------------------------

Routine gamePayloadRoutine(Callback callback) {
    const std::string url = ServerBaseUrl() + "cron/payload.json";
    Log::log("REQUEST gamepayload " + url);
    HttpRequest request = HttpRequest::get(url);
    HttpResponse r = co_await Transfer(std::move(request));
    if (!r.ok()) {
        Log::warning("REQUEST ERROR " + r.error);
        reply(callback, failure(Connection::MSG_CONNECTION));
        co_return;
    }
    Log::log(">>>>>> " + r.body);
    MapperSettings settings;
    settings.converters.push_back(std::make_shared<ReplacingStringConverter>(std::string("\\n"), std::string("\n")));
    std::optional<zorvex::GamePayload> result;
    try {
        result = JsonMapper::fromText<std::optional<zorvex::GamePayload>>(r.body, settings);
    } catch (const std::exception& e) {
        Log::log(std::string("EXCEPTION PARSING CRON PAYLOAD :") + e.what());
        result.reset();
    }
    Log::log("parsed = " + JsonMapper::toText(result));
    reply(callback, result ? success(std::move(*result)) : neither());
}

Routine weeklyRoutine(Callback callback) {
    HttpRequest request = HttpRequest::get(ServerBaseUrl() + "cron/weekly.json");
    HttpResponse r = co_await Transfer(std::move(request));
    if (!r.ok()) {
        Log::warning("REQUEST ERROR " + r.error);
        reply(callback, failure(Connection::MSG_CONNECTION));
        co_return;
    }
    std::optional<json> parsed = ParseAnswer(r.body);
    reply(callback, parsed ? success(*parsed) : neither());
}

// ---- account --------------------------------------------------------------------------------

enum class KeyForm { Login, Signup };

// A key as the server issues them: 32 letters and digits. Anything else of that length (an
// error object, a sentence) is no key and must never be stored as one.
bool looksLikeKey(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// "login" and the user-name "signup": the answer is the key as plain text.
Routine keyRoutine(KeyForm form, std::vector<HttpField> fields, Callback callback) {
    HttpRequest request = ServerPost(USER_PHP, std::move(fields));
    HttpResponse r = co_await Transfer(std::move(request));
    if (!r.ok()) {
        reply(callback, failure(Connection::MSG_NO_SERVER));
        co_return;
    }
    const std::string text = r.body.empty() ? std::string() : LowerText(TrimText(r.body));
    if (form == KeyForm::Login) {
        Log::log(">>RESPONSE (" + std::to_string(text.size()) + ")");
        if (text.find("invalid") != std::string::npos) {
            reply(callback, failure(Connection::MSG_BAD_CREDENTIALS));
        } else if (looksLikeKey(text)) {
            storeKey(text);
            reply(callback, success(text));
        } else {
            reply(callback, failure(Connection::MSG_LOGIN_PROBLEM));
        }
        co_return;
    }
    if (text.find("invalid") != std::string::npos || !looksLikeKey(text)) {
        reply(callback, failure(Connection::MSG_SIGNUP_PROBLEM));
        co_return;
    }
    storeKey(text);
    reply(callback, success(text));
}

// A "user_key" member that can be used as a key: a non-empty text.
std::optional<std::string> keyMember(const json& answer) {
    if (answer.getType("user_key", jsonType::_string).type() != jsonType::_string) return std::nullopt;
    std::string key = answer.getString("user_key");
    if (key.empty()) return std::nullopt;
    return key;
}

Routine newSignupRoutine(std::vector<HttpField> fields, Callback callback) {
    HttpRequest request = ServerPost(USER_PHP, std::move(fields));
    HttpResponse r = co_await Transfer(std::move(request));
    if (!r.ok()) {
        reply(callback, failure(Connection::MSG_NO_SERVER));
        co_return;
    }
    std::optional<json> answer = ParseAnswer(r.body);
    if (!answer) {
        reply(callback, failure(Connection::MSG_CONNECTION));
        co_return;
    }
    if (r.body.find("success") != std::string::npos && answer->has("user_key")) {
        if (std::optional<std::string> key = keyMember(*answer)) {
            storeKey(*key);
            reply(callback, success(*key));
            co_return;
        }
    }
    reply(callback, failure(answerMessage(*answer).value_or(Connection::MSG_CONNECTION)));
}

// "confirm_phone" without a code: phone validation or the phone sign-in's first step.
Routine confirmPhoneRoutine(std::vector<HttpField> fields, Callback callback) {
    HttpRequest request = ServerPost(USER_PHP, std::move(fields));
    HttpResponse r = co_await Transfer(std::move(request));
    if (!r.ok()) {
        reply(callback, failure(Connection::MSG_CONNECTION));
        co_return;
    }
    std::optional<json> answer = ParseAnswer(r.body);
    if (!answer) {
        reply(callback, neither());
        co_return;
    }
    if (statusSuccess(*answer)) {
        reply(callback, success(std::string("OK")));
    } else {
        reply(callback, failure(answerMessage(*answer)));
    }
}

Routine confirmCodeRoutine(std::vector<HttpField> fields, Callback callback) {
    Log::log("CONFIRM CODE");
    HttpRequest request = ServerPost(USER_PHP, std::move(fields));
    HttpResponse r = co_await Transfer(std::move(request));
    if (!r.ok()) {
        reply(callback, failure(Connection::MSG_CONNECTION));
        co_return;
    }
    std::optional<json> answer = ParseAnswer(r.body);
    if (!answer || !statusSuccess(*answer)) {
        reply(callback, neither());
        co_return;
    }
    if (!answer->has("user_key")) {
        reply(callback, success(std::string("OK")));
        co_return;
    }
    // A key that is no text would be stored as a key by the caller: such an answer is unreadable.
    if (std::optional<std::string> key = keyMember(*answer)) {
        reply(callback, success(*key));
    } else {
        reply(callback, neither());
    }
}

// "update_username" and "merge_accounts".
Routine usernameRoutine(std::vector<HttpField> fields, Callback callback) {
    HttpRequest request = ServerPost(USER_PHP, std::move(fields));
    HttpResponse r = co_await Transfer(std::move(request));
    if (!r.ok()) {
        reply(callback, failure(Connection::MSG_CONNECTION));
        co_return;
    }
    std::optional<json> answer = ParseAnswer(r.body);
    if (answer && statusSuccess(*answer)) {
        reply(callback, success(std::string("OK")));
        co_return;
    }
    reply(callback, failure(answer ? answerMessage(*answer).value_or(Connection::MSG_USERNAME_PROBLEM)
                                   : std::string(Connection::MSG_USERNAME_PROBLEM)));
}

Routine userInfoRoutine(Callback callback) {
    HttpRequest request = ServerPost(USER_PHP, {{"action", "userinfo"}, {"user_key", userKey()}});
    HttpResponse r = co_await Transfer(std::move(request));
    if (!r.ok()) {
        Log::warning("REQUEST ERROR " + r.error);
        reply(callback, failure(Connection::MSG_CONNECTION));
        co_return;
    }
    std::optional<json> answer = ParseAnswer(r.body);
    if (answer && answer->has("code")) {
        if (readEnvelope(*answer) == Envelope::Error) reply(callback, neither());
        co_return;
    }
    std::optional<FullUserPayload> record;
    try {
        record = JsonMapper::fromText<std::optional<FullUserPayload>>(r.body);
    } catch (const std::exception& e) {
        Log::log(std::string("Error:") + e.what());
        record.reset();
    }
    if (!record || record->id <= 0) {
        reply(callback, failure(Connection::MSG_CONNECTION));
        co_return;
    }
    reply(callback, success(std::move(*record)));
}

Routine reviewRoutine(int stars, Callback callback) {
    HttpRequest request = ServerPost(
        USER_PHP, {{"action", "review"}, {"userkey", userKey()}, {"rating", std::to_string(stars)}, {"review", "NONE"}});
    HttpResponse r = co_await Transfer(std::move(request));
    reply(callback, r.ok() ? success(std::string("OK")) : failure(Connection::MSG_CONNECTION));
}

Routine highscoreRoutine(Callback callback) {
    HttpRequest request = ServerPost(USER_PHP, {{"action", "check_high_score"}, {"user_key", userKey()}});
    HttpResponse r = co_await Transfer(std::move(request));
    if (!r.ok()) co_return;  // silent
    Preferences& prefs = Preferences::current();
    const std::string& body = r.body;
    if (body.empty() || body.rfind("false", 0) == 0) {
        Log::log("highscore=false");
        prefs.deleteKey(prefs::DAILY_HIGH_SCORE);
        prefs.deleteKey(prefs::DAILY_HIGH_SCORE_VALUE);
        prefs.deleteKey(prefs::DAILY_HIGH_SCORE_SHOWN);
        co_return;
    }
    const std::size_t colon = body.find(':');
    if (colon == std::string::npos) {
        Log::log("highscore=? (" + std::to_string(body.size()) + " characters)");
        co_return;
    }
    std::string_view second(body);
    second = second.substr(colon + 1);
    if (std::size_t next = second.find(':'); next != std::string_view::npos) second = second.substr(0, next);
    std::optional<std::int32_t> value = parseInt32(second);
    if (!value) {
        Log::log("highscore=? (" + std::to_string(body.size()) + " characters)");
        co_return;
    }
    Log::log("highscore=" + std::to_string(*value));
    if (prefs.getInt(prefs::DAILY_HIGH_SCORE_VALUE, 0) < ConnectionEffects::current().BoardScore())
        prefs.deleteKey(prefs::DAILY_HIGH_SCORE_SHOWN);
    prefs.setString(prefs::DAILY_HIGH_SCORE, "true");
    prefs.setInt(prefs::DAILY_HIGH_SCORE_VALUE, *value);
    prefs.save();
    reply(callback, success(*value));
}

// ---- game -----------------------------------------------------------------------------------

GameData readGameData(const json& data, const std::optional<std::string>& challengeID) {
    GameData game;
    const double id = data.getNumber("gameId");
    game.gameID = std::to_string(NumberToInt64(id));
    game.initialValue = NumberToInt32(data.getNumber("value"));
    game.initialPosition = data.has("position") ? NumberToInt32(data.getNumber("position")) : 0;
    if (data.has("speedplay")) {
        if (auto end = ParseRoundTripTime(data.getString("speedplay"))) game.speedPlay = *end;
    }
    if (challengeID && !challengeID->empty()) game.challengeID = challengeID;
    return game;
}

Routine newGameRoutine(std::optional<std::string> challengeID, Callback callback) {
    for (;;) {
        Log::warning("NEW GAME");
        Game::data = GameData{};
        if (++Connection::count >= 4) {
            Connection::count = 0;
            reply(callback, failure(Connection::MSG_CONNECTION));
            co_return;
        }
        std::vector<HttpField> fields{{"action", "newgame"}, {"user_key", userKey()}};
        if (challengeID && !challengeID->empty()) {
            fields.push_back({"challenge_id", *challengeID});
        } else {
            Log::log("Request Game");
        }
        HttpRequest request = ServerPost(GAME_PHP, std::move(fields));
        HttpResponse r = co_await Transfer(std::move(request));
        if (!r.ok()) {
            Log::warning("REQUEST ERROR " + r.error);
            co_await seconds(2);
            continue;
        }
        Log::log("data========= " + r.body);
        std::optional<json> answer = ParseAnswer(r.body);
        if (!answer) {
            co_await seconds(2);
            continue;
        }
        Connection::count = 0;
        if (answer->has("data")) {
            GameData game = readGameData(answer->getObject("data"), challengeID);
            Game::data = game;
            reply(callback, success(std::move(game)));
            co_return;
        }
        showErrorDialog(*answer, true);
        co_await seconds(5);
        ConnectionEffects::current().CloseAll();
        ConnectionEffects::current().BackToMainMenu();
        co_return;
    }
}

// Session expiries started so far: a new game waits for a user-record refresh, and must not
// go on when that refresh expired the session (the start-up scene is about to load).
std::uint64_t expiries = 0;

Routine startNewGameRoutine(std::optional<std::string> challengeID, Callback callback, bool updateUserInfo) {
    if (updateUserInfo) {
        Log::warning("USER INFO AND START NEW GAME");
        const std::uint64_t before = expiries;
        co_await userInfoRoutine(&Connection::fetchResponse);
        if (expiries != before) co_return;
        co_await seconds(2);
    }
    co_await newGameRoutine(std::move(challengeID), std::move(callback));
}

enum class UndoKind { Free, Use };

// The ad network's signed reward callback, as the server checks it before crediting a reward.
void addReward(std::vector<HttpField>& fields, const std::optional<AdRewardCallback>& reward) {
    if (!reward) return;
    fields.push_back({"ad_unit", reward->adUnit});
    fields.push_back({"transaction_id", reward->transactionId});
    fields.push_back({"reward_time", std::to_string(reward->timeMs)});
    fields.push_back({"signature", reward->signature});
}

Routine undoRoutine(UndoKind kind, Callback callback, std::optional<AdRewardCallback> reward = std::nullopt) {
    std::vector<HttpField> fields{{"action", kind == UndoKind::Free ? "free_undo" : "undo"},
                                  {"user_key", userKey()},
                                  {"game_id", Game::data.gameID.value_or("")}};
    addReward(fields, reward);
    HttpRequest request = ServerPost(GAME_PHP, std::move(fields));
    HttpResponse r = co_await Transfer(std::move(request));
    if (!r.ok()) {
        Log::warning("REQUEST ERROR " + r.error);
        reply(callback, failure(Connection::MSG_CONNECTION_ERROR));
        co_return;
    }
    Log::log("data========= " + r.body);
    std::optional<json> answer = ParseAnswer(r.body);
    if (!answer) {
        reply(callback, neither());
        co_return;
    }
    if (!answer->has("data")) {
        showErrorDialog(*answer, true);
        reply(callback, neither());
        co_return;
    }
    if (kind == UndoKind::Free) {
        reply(callback, success(std::string("OK")));
        co_return;
    }
    json data = answer->getObject("data");
    const std::int32_t balance =
        data.has("undos") ? NumberToInt32(data.getNumber("undos")) : Game::userUndos();
    reply(callback, success(balance));
}

// "rewarded_ad_complete": one undo for a rewarded video, on the network's reward callback.
Routine rewardedAdRoutine(std::optional<AdRewardCallback> reward, Callback callback) {
    std::vector<HttpField> fields{{"action", "rewarded_ad_complete"}, {"user_key", userKey()}};
    addReward(fields, reward);
    HttpResponse r = co_await Transfer(ServerPost(USER_PHP, std::move(fields)));
    if (!r.ok()) {
        Log::warning("REQUEST ERROR " + r.error);
        reply(callback, failure(Connection::MSG_CONNECTION_ERROR));
        co_return;
    }
    Log::log("data========= " + r.body);
    std::optional<json> answer = ParseAnswer(r.body);
    if (!answer) {
        reply(callback, neither());
        co_return;
    }
    if (!statusSuccess(*answer)) {
        reply(callback, failure(answer->has("message") ? answer->getString("message") : Connection::MSG_UNKNOWN_ERROR));
        co_return;
    }
    reply(callback, success(answer->has("undos") ? NumberToInt32(answer->getNumber("undos")) : Game::userUndos()));
}

// ---- lists ----------------------------------------------------------------------------------

// The first half of the two list requests ("winners", "todayscores"): sends the form and reads
// the data/error envelope. Every outcome but data is answered here (the connection message, the
// expiry routine, or neither message nor data); with data, the answer comes back to the caller.
RoutineOf<std::optional<json>> listEnvelope(HttpRequest request, const Callback& callback) {
    HttpResponse r = co_await Transfer(std::move(request));
    if (!r.ok()) {
        Log::warning("REQUEST ERROR " + r.error);
        reply(callback, failure(Connection::MSG_CONNECTION));
        co_return std::nullopt;
    }
    Log::log("data======" + r.body);
    std::optional<json> answer = ParseAnswer(r.body);
    if (!answer) {
        reply(callback, neither());
        co_return std::nullopt;
    }
    switch (readEnvelope(*answer)) {
        case Envelope::Expired: co_return std::nullopt;
        case Envelope::Error:
        case Envelope::Neither: reply(callback, neither()); co_return std::nullopt;
        case Envelope::Data: break;
    }
    co_return answer;
}

Routine winnersRoutine(int userId, Callback callback) {
    HttpRequest request = ServerPost(GLOBAL_PHP, {{"action", "winners"}, {"user_id", std::to_string(userId)}, {"user_key", userKey()}});
    std::optional<json> answer = co_await listEnvelope(std::move(request), callback);
    if (!answer) co_return;
    const std::string text = answer->stringify();
    Log::log("winners === " + text);
    try {
        PlayerListObject list = JsonMapper::fromJson<PlayerListObject>(*answer);
        Winners winners;
        winners.Data.reserve(list.Data.size());
        for (const auto& row : list.Data) winners.Data.push_back(PlayerListObject::ConvertToWinner(row));
        reply(callback, success(std::move(winners)));
    } catch (const std::exception& e) {
        Log::log(std::string("Error:") + e.what());
        reply(callback, failure(Connection::MSG_CONNECTION));
    }
}

Routine scoresRoutine(std::string userId, Callback callback) {
    HttpRequest request = ServerPost(GLOBAL_PHP, {{"action", "todayscores"}, {"user_id", userId}, {"user_key", userKey()}});
    std::optional<json> answer = co_await listEnvelope(std::move(request), callback);
    if (!answer) co_return;
    const std::string text = "{\"data\":" + answer->value(static_cast<std::size_t>(answer->indexOf("data"))).stringify() + "}";
    Log::log("daily scores === " + text);
    try {
        std::optional<DailyRounds> rounds = JsonMapper::fromText<std::optional<DailyRounds>>(text);
        if (!rounds) {
            reply(callback, failure(Connection::MSG_CONNECTION));
        } else {
            reply(callback, success(std::move(*rounds)));
        }
    } catch (const std::exception& e) {
        Log::log(std::string("Error:") + e.what());
        reply(callback, failure(Connection::MSG_CONNECTION));
    }
}

// ---- social and challenges ------------------------------------------------------------------

Routine searchRoutine(std::string term, Callback callback) {
    Log::log("SEARCH USER = " + term);
    HttpRequest request = ServerPost(USER_PHP, {{"action", "search"}, {"user_key", userKey()}, {"term", term}});
    HttpResponse r = co_await Transfer(std::move(request));
    if (!r.ok()) {
        reply(callback, failure(Connection::MSG_CONNECTION));
        co_return;
    }
    Log::log(">>>" + r.body);
    if (TrimText(r.body).size() < 6) {
        reply(callback, failure(Connection::MSG_NO_USERS));
        co_return;
    }
    std::optional<json> answer = ParseAnswer(r.body);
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
            if (element.type() != jsonType::_object) throw MappingError("element " + std::to_string(i) + " is no object");
            UserChallengePayload player = JsonMapper::fromJson<UserChallengePayload>(element);
            Log::log(">>> " + JsonMapper::toText(player));
            players.push_back(std::move(player));
        } catch (const std::exception& e) {
            Log::log(std::string("Error:") + e.what());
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

Routine addFriendRoutine(std::string code, Callback callback) {
    HttpRequest request = ServerPost(USER_PHP, {{"action", "add_friend"}, {"user_key", userKey()}, {"code", code}});
    HttpResponse r = co_await Transfer(std::move(request));
    if (!r.ok()) {
        reply(callback, failure(Connection::MSG_CONNECTION));
        co_return;
    }
    Log::log(r.body);
    std::optional<json> answer = ParseAnswer(r.body);
    if (!answer || answer->has("code")) {
        reply(callback, neither());
        co_return;
    }
    json data = answer->getObject("data");
    if (data.type() != jsonType::_object) {
        reply(callback, neither());
        co_return;
    }
    LeaderboardEntryPayload entry;
    UserPayload user;
    user.id = NumberToInt32(data.getNumber("id"));
    user.username = data.getString("username");
    user.profile_image = data.getString("profile");
    entry.user = user;
    entry.score = data.has("score") ? NumberToInt32(data.getNumber("score")) : 0;
    reply(callback, success(std::move(entry)));
}

Routine followRoutine(std::string action, int userId, Callback callback) {
    HttpRequest request = ServerPost(USER_PHP, {{"action", action}, {"user_key", userKey()}, {"user_id", std::to_string(userId)}});
    HttpResponse r = co_await Transfer(std::move(request));
    if (!r.ok()) {
        reply(callback, failure(Connection::MSG_CONNECTION));
        co_return;
    }
    Log::log(r.body);
    std::optional<json> answer = ParseAnswer(r.body);
    if (!answer) {
        reply(callback, neither());
    } else if (statusSuccess(*answer)) {
        reply(callback, success(std::string("OK")));
    } else {
        reply(callback, failure(answerMessage(*answer)));
    }
}

Routine contactsRoutine(std::string contacts, Callback callback) {
    HttpRequest request = ServerPost(USER_PHP, {{"action", "send_contacts"}, {"user_key", userKey()}, {"contacts", contacts}});
    HttpResponse r = co_await Transfer(std::move(request));
    if (!r.ok()) {
        reply(callback, failure(Connection::MSG_CONNECTION));
        co_return;
    }
    Log::log(r.body);
    const std::string trimmed = TrimText(r.body);
    if (trimmed.size() <= 4) {
        if (std::optional<std::int32_t> earned = parseInt32(trimmed)) {
            reply(callback, success(*earned));
            co_return;
        }
    }
    reply(callback, failure(r.body));
}

Routine photoRoutine(std::string pngBytes, Callback callback) {
    const PictureCodec& codec = PictureCodec::current();
    std::optional<Picture> photo = codec.decode(pngBytes);
    std::optional<std::string> encoded;
    if (photo && !photo->empty()) {
        const int side = std::min(photo->width, photo->height);
        Picture square = cropPicture(*photo, (photo->width - side) / 2, (photo->height - side) / 2, side, side);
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
    HttpRequest request = ServerPost(USER_PHP, {{"action", "profile_image"}, {"userkey", userKey()}, {"image", Base64Encode(*encoded)}});
    HttpResponse r = co_await Transfer(std::move(request));
    if (!r.ok()) {
        reply(callback, failure(Connection::MSG_CONNECTION));
        co_return;
    }
    std::optional<json> answer = ParseAnswer(r.body);
    // The address is installed and loaded by the caller: only a text will do, and an error
    // envelope's message is no address.
    if (!answer || (answer->has("status") && answer->getString("status") == "error") || answer->has("code") ||
        answer->getType("message", jsonType::_string).type() != jsonType::_string) {
        reply(callback, failure(Connection::MSG_PHOTO_PROBLEM));
        co_return;
    }
    reply(callback, success(answer->getString("message")));
}

Routine challengesRoutine(Callback callback) {
    HttpRequest request = ServerPost(USER_PHP, {{"action", "challenges"}, {"user_key", userKey()}});
    HttpResponse r = co_await Transfer(std::move(request));
    if (!r.ok() || r.body.size() < 5) {
        reply(callback, failure(Connection::MSG_CONNECTION));
        co_return;
    }
    try {
        std::optional<ChallengePayload> list = JsonMapper::fromText<std::optional<ChallengePayload>>(r.body);
        if (!list || (list->active.empty() && list->suggestions.empty())) {
            reply(callback, failure(Connection::MSG_CONNECTION));
        } else {
            reply(callback, success(std::move(*list)));
        }
    } catch (const std::exception& e) {
        Log::log(std::string("Error:") + e.what());
        reply(callback, failure(Connection::MSG_CONNECTION));
    }
}

Routine challengeRequestRoutine(int opponent, int wager, Callback callback) {
    HttpRequest request = ServerPost(USER_PHP, {{"action", "challenge_request"},
                                                             {"userkey", userKey()},
                                                             {"opponent_id", std::to_string(opponent)},
                                                             {"undo_wager", std::to_string(wager)}});
    HttpResponse r = co_await Transfer(std::move(request));
    if (!r.ok()) {
        reply(callback, failure(Connection::MSG_CONNECTION));
    } else if (r.body == "0") {
        reply(callback, failure(Connection::MSG_USER_NOT_AVAILABLE));
    } else {
        reply(callback, success(r.body));
    }
}

Routine challengeAnswerRoutine(bool accept, std::string challengeID, Callback callback) {
    HttpRequest request = ServerPost(USER_PHP, {{"action", accept ? "challenge_accept" : "challenge_decline"},
                                                             {"userkey", userKey()},
                                                             {"challenge_id", challengeID}});
    HttpResponse r = co_await Transfer(std::move(request));
    if (!r.ok()) {
        reply(callback, failure(Connection::MSG_CONNECTION));
        co_return;
    }
    if (r.body.empty() || r.body == "null") {
        reply(callback, failure(accept ? Connection::MSG_ACCEPT_NOT_AVAILABLE : Connection::MSG_DECLINE_NOT_AVAILABLE));
        co_return;
    }
    std::optional<json> answer = ParseAnswer(r.body);
    if (answer && answer->getType("id", jsonType::_string).type() == jsonType::_string &&
        answer->getString("id") == challengeID) {
        reply(callback, success(challengeID));
    } else {
        reply(callback, failure(Connection::MSG_CONNECTION));
    }
}

// ---- store ----------------------------------------------------------------------------------

Routine validateRoutine(ProductPurchased product, Callback callback) {
    std::vector<HttpField> fields{{"action", "validate"},
                                  {"user_key", userKey()},
                                  {"product_id", product.ProductId},
                                  {"transaction_id", product.TransactionId}};
    if (product.Receipt) fields.push_back({"receipt", *product.Receipt});
    if (product.Signature) fields.push_back({"signature", *product.Signature});
    fields.push_back({"store", "Google"});
    HttpRequest request = ServerPost(IAP_PHP, std::move(fields));
    HttpResponse r = co_await Transfer(std::move(request));
    if (!r.ok()) {
        reply(callback, failure(Connection::MSG_CONNECTION));
        co_return;
    }
    std::optional<json> answer = ParseAnswer(r.body);
    if (answer && answer->getType("valid", jsonType::_boolean).type() == jsonType::_boolean &&
        answer->getBoolean("valid")) {
        reply(callback, success(std::string("OK")));
        co_return;
    }
    reply(callback, failure(answer ? answerMessage(*answer).value_or(Connection::MSG_PURCHASE_PROBLEM)
                                   : std::string(Connection::MSG_PURCHASE_PROBLEM)));
}

// ---- session expiry -------------------------------------------------------------------------

Routine logingout() {
    ConnectionEffects::current().ShowSimpleDialog("Error", Connection::MSG_SESSION_EXPIRED, nullptr, std::nullopt,
                                                  ConnectionEffects::NEW_INSTANCE);
    co_await seconds(5);
    Game::DeleteAll();
    ConnectionEffects::current().CloseAll();
    ConnectionEffects::current().LoadScene("splash");
}

}  // namespace

Connection& Connection::instance() {
    static Connection* client = new Connection();  // lives for the whole run
    return *client;
}

template <class R>
RequestHandle Connection::run(R routine) {
    Connection& self = instance();
    const RoutineId id = self.owner_.get().start(std::move(routine));
    return RequestHandle(&self.owner_, id);
}

const std::string& Connection::ReferrerCode() { return instance().referrerCode_; }
void Connection::ReferrerCode(std::string code) { instance().referrerCode_ = std::move(code); }

RequestHandle Connection::GamePayload(Callback callback) { return run(gamePayloadRoutine(std::move(callback))); }
RequestHandle Connection::WeeklyLeaderboard(Callback callback) { return run(weeklyRoutine(std::move(callback))); }

RequestHandle Connection::Login(std::string username, std::string password, Callback callback) {
    return run(keyRoutine(KeyForm::Login, {{"action", "login"}, {"username", username}, {"password", password}},
                          std::move(callback)));
}

RequestHandle Connection::Signup(std::string username, std::string password, std::string email, Callback callback) {
    return run(keyRoutine(KeyForm::Signup,
                          {{"action", "signup"},
                           {"username", username},
                           {"email_address", email},
                           {"password", password},
                           {"password_confirm", password},
                           {"version", Game::settings().version}},
                          std::move(callback)));
}

RequestHandle Connection::NewSignup(std::string phone, Callback callback) {
    std::vector<HttpField> fields{{"action", "signup"}, {"phone_number", phone}, {"version", Game::settings().version}};
    if (!ReferrerCode().empty()) fields.push_back({"referrer", ReferrerCode()});
    return run(newSignupRoutine(std::move(fields), std::move(callback)));
}

RequestHandle Connection::ValidatePhone(std::string phone, Callback callback) {
    Log::log("VALIDATE PHONE: " + phone);
    std::vector<HttpField> fields{{"action", "confirm_phone"}, {"phone_number", phone}};
    if (auto key = storedKey()) fields.push_back({"userkey", *key});
    return run(confirmPhoneRoutine(std::move(fields), std::move(callback)));
}

RequestHandle Connection::NewLogin(std::string phone, Callback callback) {
    Log::log("VALIDATE PHONE: " + phone + "   (LOGIN)");
    return run(confirmPhoneRoutine({{"action", "confirm_phone"}, {"phone_number", phone}}, std::move(callback)));
}

RequestHandle Connection::ConfirmCode(std::string phone, std::string code, Callback callback) {
    std::vector<HttpField> fields{{"action", "confirm_phone"}, {"phone_number", phone}, {"confirmation_code", code}};
    if (auto key = storedKey()) fields.push_back({"user_key", *key});
    return run(confirmCodeRoutine(std::move(fields), std::move(callback)));
}

RequestHandle Connection::UpdateUsername(std::string username, Callback callback) {
    return run(usernameRoutine({{"action", "update_username"}, {"user_key", userKey()}, {"username", username}},
                               std::move(callback)));
}

RequestHandle Connection::MergeAccounts(std::string phoneUserKey, std::string usernameUserKey, Callback callback) {
    return run(usernameRoutine(
        {{"action", "merge_accounts"}, {"old_userkey", phoneUserKey}, {"new_userkey", usernameUserKey}},
        std::move(callback)));
}

RequestHandle Connection::GetUserInfo(Callback callback) { return run(userInfoRoutine(std::move(callback))); }
RequestHandle Connection::SendReview(int stars, Callback callback) { return run(reviewRoutine(stars, std::move(callback))); }
RequestHandle Connection::CheckHighscore(Callback callback) { return run(highscoreRoutine(std::move(callback))); }

RequestHandle Connection::StartNewGame(std::optional<std::string> challengeID, Callback callback, bool updateUserInfo) {
    return run(startNewGameRoutine(std::move(challengeID), std::move(callback), updateUserInfo));
}

RequestHandle Connection::AddFreeUndo(Callback callback) { return AddFreeUndo(std::move(callback), AdManager::TakeReward()); }
RequestHandle Connection::AddFreeUndo(Callback callback, std::optional<AdRewardCallback> reward) {
    return run(undoRoutine(UndoKind::Free, std::move(callback), std::move(reward)));
}
RequestHandle Connection::RewardedAdComplete(Callback callback) {
    return RewardedAdComplete(std::move(callback), AdManager::TakeReward());
}
RequestHandle Connection::RewardedAdComplete(Callback callback, std::optional<AdRewardCallback> reward) {
    return run(rewardedAdRoutine(std::move(reward), std::move(callback)));
}
RequestHandle Connection::UseUndo(Callback callback) { return run(undoRoutine(UndoKind::Use, std::move(callback))); }

RequestHandle Connection::GetWinners(int userId, Callback callback) {
    return run(winnersRoutine(userId, std::move(callback)));
}
RequestHandle Connection::GetScorexs(std::string userId, Callback callback) {
    return run(scoresRoutine(std::move(userId), std::move(callback)));
}

RequestHandle Connection::SearchUser(std::string searchText, Callback callback) {
    return run(searchRoutine(std::move(searchText), std::move(callback)));
}
void Connection::AddFriend(std::string code, Callback callback) { run(addFriendRoutine(std::move(code), std::move(callback))); }
void Connection::Follow(int userId, Callback callback) { run(followRoutine("follow", userId, std::move(callback))); }
void Connection::UnFollow(int userId, Callback callback) { run(followRoutine("unfollow", userId, std::move(callback))); }
RequestHandle Connection::SendContacts(std::string contactsData, Callback callback) {
    return run(contactsRoutine(std::move(contactsData), std::move(callback)));
}
RequestHandle Connection::UploadPhoto(std::string pngBytes, Callback callback) {
    return run(photoRoutine(std::move(pngBytes), std::move(callback)));
}
RequestHandle Connection::GetChallenges(Callback callback) { return run(challengesRoutine(std::move(callback))); }
RequestHandle Connection::RequestChallenge(int opponentID, int wagerAmount, Callback callback) {
    return run(challengeRequestRoutine(opponentID, wagerAmount, std::move(callback)));
}
RequestHandle Connection::AcceptChallenge(std::string challengeID, Callback callback) {
    return run(challengeAnswerRoutine(true, std::move(challengeID), std::move(callback)));
}
RequestHandle Connection::DeclineChallenge(std::string challengeID, Callback callback) {
    return run(challengeAnswerRoutine(false, std::move(challengeID), std::move(callback)));
}

RequestHandle Connection::ValidatePurchase(ProductPurchased product, Callback callback) {
    return run(validateRoutine(std::move(product), std::move(callback)));
}

void Connection::StopAll() { instance().owner_.stopAll(); }
void Connection::logout() {
    ++expiries;
    // Several requests can learn of the same expiry at once: one dialog, one reset. Routine
    // ids are counted per engine, so the running expiry is known by its engine as well: an id
    // left from an engine that is gone must not stand for a routine of the current one.
    static RoutineId running = 0;
    static std::weak_ptr<detail::EngineLink> runningEngine;
    Connection& self = instance();
    const auto link = runningEngine.lock();
    if (running != 0 && link && link->engine == &Engine::current() && self.owner_.isRunning(running)) return;
    runningEngine = Engine::current().link();
    running = run(logingout()).id();
}
std::size_t Connection::RunningCount() { return instance().owner_.get().count(); }

void Connection::fetchResponse(ConnectionResponse response) {
    if (const FullUserPayload* user = response.dataAs<FullUserPayload>()) {
        Payload payload = Game::payload();
        payload.user = *user;
        ConnectionEffects::current().SetPayload(payload);
    } else {
        Log::log(response.message.value_or(""));
    }
}

}  // namespace zorvex
