/*
 * Starts the game's server exchanges as routines on one shared owner. A facade adds what the
 * session knows, such as the user key, game id or version, to the caller's arguments and hands the
 * exchange to run, which returns a handle for it. Where an answer changes the session, the
 * callback is wrapped so that the new key or game is in place before the caller hears of it.
 * Session expiry runs on the same owner, and a counter tells a waiting new-game routine that it
 * happened.
 */
#include "net/connection/connection.h"

#include "game/session/game.h"
#include "net/ads/ad_manager.h"
#include "net/connection/exchanges.h"
#include "platform/log.h"

namespace zorvex {
namespace {

using Callback = Connection::Callback;

// The signed-in player's values the facades hand to the exchanges.
std::string userKey() { return Game::settings().userKey; }
// With no current game, as while a new one is being made, this gives an empty string.
std::string gameId() { return Game::data.gameID.value_or(""); }

void storeKey(const std::string& key) {
    AppSettings& settings = Game::settings();
    settings.userKey = key;
    settings.Save();
}

// A key-producing exchange stores the key before it calls back.
Callback storingKey(Callback callback) {
    // The callback may start the next request at once, and userKey() then already gives the new
    // key. An answer without text data leaves the stored key as it was.
    return [callback = std::move(callback)](ConnectionResponse r) {
        if (const std::string* key = r.dataAs<std::string>()) storeKey(*key);
        if (callback) callback(std::move(r));
    };
}

// The new-game chain with the session's game: empty while the chain runs, the new game once
// it is made.
Routine newGameChain(std::optional<std::string> challengeID, Callback callback) {
    // Cleared first, so the finished game's id is not used while the chain runs. If no game comes
    // back, the session stays without one.
    Game::data = GameData{};
    Callback installing = [callback = std::move(callback)](ConnectionResponse r) {
        // Copied before the response is moved on, so the caller's callback finds the new game in
        // the session.
        if (const GameData* game = r.dataAs<GameData>()) Game::data = *game;
        if (callback) callback(std::move(r));
    };
    // Read when the chain starts, not when StartNewGame was called, so a key changed during the
    // refresh and pause is the one sent.
    std::string key = userKey();
    co_await exchange::newGame(std::move(key), std::move(challengeID), std::move(installing));
}

// Session expiries started so far: a new game waits for a user-record refresh, and must not
// go on when that refresh expired the session (the start-up scene is about to load).
std::uint64_t expiries = 0;

Routine startNewGameRoutine(std::optional<std::string> challengeID, Callback callback, bool updateUserInfo) {
    if (updateUserInfo) {
        Log::warning("USER INFO AND START NEW GAME");
        // Compared after the refresh. If it was 3 and the answer expired the session, logout() has
        // made it 4, and the routine ends without calling back.
        const std::uint64_t before = expiries;
        std::string key = userKey();
        Callback installUser = &Connection::fetchResponse;
        co_await exchange::userInfo(std::move(key), std::move(installUser));
        if (expiries != before) co_return;
        // A refresh that failed for another reason was only logged by fetchResponse; the new game
        // still follows after this pause.
        co_await seconds(2);
    }
    co_await newGameChain(std::move(challengeID), std::move(callback));
}

Routine logingout() {
    ConnectionEffects::current().ShowSimpleDialog("Error", Connection::MSG_SESSION_EXPIRED, nullptr, std::nullopt,
                                                  ConnectionEffects::NEW_INSTANCE);
    // Leaves the dialog up for 5 s before the screens are torn down.
    co_await seconds(5);
    // Cleared before the start-up scene loads, which would otherwise find the expired key still in
    // the settings.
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
    // The handle points into the client, which is never destroyed, so the owner's address stays
    // valid however long a caller keeps the handle.
    return RequestHandle(&self.owner_, id);
}

const std::string& Connection::ReferrerCode() { return instance().referrerCode_; }
void Connection::ReferrerCode(std::string code) { instance().referrerCode_ = std::move(code); }

RequestHandle Connection::GamePayload(Callback callback) { return run(exchange::gamePayload(std::move(callback))); }
RequestHandle Connection::WeeklyLeaderboard(Callback callback) {
    return run(exchange::weeklyLeaderboard(std::move(callback)));
}

RequestHandle Connection::Login(std::string username, std::string password, Callback callback) {
    return run(exchange::login(std::move(username), std::move(password), storingKey(std::move(callback))));
}

RequestHandle Connection::Signup(std::string username, std::string password, std::string email, Callback callback) {
    return run(exchange::signup(std::move(username), std::move(password), std::move(email), Game::settings().version,
                                storingKey(std::move(callback))));
}

RequestHandle Connection::NewSignup(std::string phone, Callback callback) {
    return run(exchange::newSignup(std::move(phone), Game::settings().version, ReferrerCode(),
                                   storingKey(std::move(callback))));
}

RequestHandle Connection::SocialLogin(std::string accessToken, Callback callback) {
    // This answer is a SocialSignIn, not plain text, so storingKey would not find the key in it;
    // the same store-then-call order is written out here.
    return run(exchange::socialLogin(std::move(accessToken), Game::settings().version,
                                     [callback = std::move(callback)](ConnectionResponse r) {
                                         if (const auto* s = r.dataAs<exchange::SocialSignIn>()) storeKey(s->userKey);
                                         if (callback) callback(std::move(r));
                                     }));
}

RequestHandle Connection::ValidatePhone(std::string phone, Callback callback) {
    Log::log("VALIDATE PHONE: " + phone);
    return run(exchange::confirmPhone(std::move(phone), userKey(), std::move(callback)));
}

RequestHandle Connection::NewLogin(std::string phone, Callback callback) {
    Log::log("VALIDATE PHONE: " + phone + "   (LOGIN)");
    // The same exchange as ValidatePhone, but with an empty key in place of the signed-in
    // player's.
    return run(exchange::confirmPhone(std::move(phone), "", std::move(callback)));
}

RequestHandle Connection::ConfirmCode(std::string phone, std::string code, Callback callback) {
    // A key in this answer goes to the callback without being stored in the settings.
    return run(exchange::confirmCode(std::move(phone), std::move(code), userKey(), std::move(callback)));
}

RequestHandle Connection::UpdateUsername(std::string username, Callback callback) {
    return run(exchange::updateUsername(userKey(), std::move(username), std::move(callback)));
}

RequestHandle Connection::MergeAccounts(std::string phoneUserKey, std::string usernameUserKey, Callback callback) {
    return run(exchange::mergeAccounts(std::move(phoneUserKey), std::move(usernameUserKey), std::move(callback)));
}

RequestHandle Connection::GetUserInfo(Callback callback) { return run(exchange::userInfo(userKey(), std::move(callback))); }
RequestHandle Connection::SendReview(int stars, Callback callback) {
    return run(exchange::review(userKey(), stars, std::move(callback)));
}
RequestHandle Connection::CheckHighscore(Callback callback) {
    // The score is taken from the board at the moment of the call.
    return run(exchange::checkHighscore(userKey(), ConnectionEffects::current().BoardScore(), std::move(callback)));
}

RequestHandle Connection::StartNewGame(std::optional<std::string> challengeID, Callback callback, bool updateUserInfo) {
    // The handle stands for the whole sequence: refresh, pause and new-game chain.
    return run(startNewGameRoutine(std::move(challengeID), std::move(callback), updateUserInfo));
}

// Taking the reward clears it in AdManager before the request starts, so one reward serves one
// request. With none held, the exchange receives an empty optional.
RequestHandle Connection::AddFreeUndo(Callback callback) { return AddFreeUndo(std::move(callback), AdManager::TakeReward()); }
RequestHandle Connection::AddFreeUndo(Callback callback, std::optional<AdRewardCallback> reward) {
    return run(exchange::freeUndo(userKey(), gameId(), std::move(reward), std::move(callback)));
}
RequestHandle Connection::RewardedAdComplete(Callback callback) {
    // Draws on the same single held reward as AddFreeUndo, so whichever is called first gets it.
    return RewardedAdComplete(std::move(callback), AdManager::TakeReward());
}
RequestHandle Connection::RewardedAdComplete(Callback callback, std::optional<AdRewardCallback> reward) {
    return run(exchange::rewardedAdComplete(userKey(), std::move(reward), Game::userUndos(), std::move(callback)));
}
RequestHandle Connection::UseUndo(Callback callback) {
    return run(exchange::useUndo(userKey(), gameId(), Game::userUndos(), std::move(callback)));
}

RequestHandle Connection::GetWinners(int userId, Callback callback) {
    return run(exchange::winners(userKey(), userId, std::move(callback)));
}
RequestHandle Connection::GetScorexs(std::string userId, Callback callback) {
    return run(exchange::todayScores(userKey(), std::move(userId), std::move(callback)));
}

RequestHandle Connection::SearchUser(std::string searchText, Callback callback) {
    return run(exchange::searchUser(userKey(), std::move(searchText), std::move(callback)));
}
void Connection::AddFriend(std::string code, Callback callback) {
    // No handle is returned, so the caller cannot stop this request alone; StopAll still reaches
    // it.
    run(exchange::addFriend(userKey(), std::move(code), std::move(callback)));
}
// Follow and UnFollow share one exchange, and the flag picks the direction.
void Connection::Follow(int userId, Callback callback) { run(exchange::follow(userKey(), userId, true, std::move(callback))); }
void Connection::UnFollow(int userId, Callback callback) {
    run(exchange::follow(userKey(), userId, false, std::move(callback)));
}
RequestHandle Connection::SendContacts(std::string contactsData, Callback callback) {
    return run(exchange::sendContacts(userKey(), std::move(contactsData), std::move(callback)));
}
RequestHandle Connection::UploadPhoto(std::string pngBytes, Callback callback) {
    return run(exchange::uploadPhoto(userKey(), std::move(pngBytes), std::move(callback)));
}
RequestHandle Connection::GetChallenges(Callback callback) { return run(exchange::challenges(userKey(), std::move(callback))); }
RequestHandle Connection::RequestChallenge(int opponentID, int wagerAmount, Callback callback) {
    return run(exchange::requestChallenge(userKey(), opponentID, wagerAmount, std::move(callback)));
}
RequestHandle Connection::AcceptChallenge(std::string challengeID, Callback callback) {
    // Accepting and declining are likewise one exchange, told apart by the flag.
    return run(exchange::answerChallenge(userKey(), std::move(challengeID), true, std::move(callback)));
}
RequestHandle Connection::DeclineChallenge(std::string challengeID, Callback callback) {
    return run(exchange::answerChallenge(userKey(), std::move(challengeID), false, std::move(callback)));
}

RequestHandle Connection::ValidatePurchase(ProductPurchased product, Callback callback) {
    return run(exchange::validatePurchase(userKey(), std::move(product), std::move(callback)));
}

// This ends a running session expiry too, as it has the same owner; the next logout() then finds
// it not running and starts a new one.
void Connection::StopAll() { instance().owner_.stopAll(); }
void Connection::logout() {
    // Counted even when an expiry is already running, so a new-game routine waiting on its refresh
    // notices this one as well.
    ++expiries;
    // Several requests can learn of the same expiry at once: one dialog, one reset. Routine
    // ids are counted per engine, so the running expiry is known by its engine as well: an id
    // left from an engine that is gone must not stand for a routine of the current one.
    static RoutineId running = 0;
    static std::weak_ptr<detail::EngineLink> runningEngine;
    Connection& self = instance();
    const auto link = runningEngine.lock();
    // If three requests report the expiry together, the first starts the routine and the other two
    // return here.
    if (running != 0 && link && link->engine == &Engine::current() && self.owner_.isRunning(running)) return;
    // Recorded together with the id below, since the id means something only within this engine.
    runningEngine = Engine::current().link();
    running = run(logingout()).id();
}
// A running session expiry is included in this number.
std::size_t Connection::RunningCount() { return instance().owner_.get().count(); }

void Connection::fetchResponse(ConnectionResponse response) {
    if (const FullUserPayload* user = response.dataAs<FullUserPayload>()) {
        // Works on a copy of the whole payload, so replacing the user keeps its other parts.
        Payload payload = Game::payload();
        payload.user = *user;
        ConnectionEffects::current().SetPayload(payload);
    } else {
        Log::log(response.message.value_or(""));
    }
}

}  // namespace zorvex
