#pragma once
// Every exchange with the game server as a routine that a caller runs on its own routine owner:
// a screen starts them with startRoutine(), so closing the screen stops its requests and their
// callbacks never run afterwards. What the server needs of the player (the user key, the game
// id, the undo balance shown) comes in as arguments; nothing here reads or writes the session.
// Connection's static operations are the same routines run on the client's owner with the
// signed-in player's values.
//
// Each exchange goes through Send() (server_request.h) and keeps only its own reading: what a
// sound answer is, and what anything else reports. The callback runs at most once, never after
// the routine was stopped or when the answer expired the session.
#include <cstdint>
#include <optional>
#include <string>

#include "net/connection/server_request.h"
#include "platform/ads.h"

namespace zorvex {

struct ProductPurchased;

// A user key as the server issues them: 32 letters and digits.
bool LooksLikeUserKey(std::string_view text);

namespace exchange {

// Feeds.
Routine gamePayload(ResponseCallback callback);        // data: GamePayload
Routine weeklyLeaderboard(ResponseCallback callback);  // data: json array

// Account. The key-producing exchanges hand the new key back as data; storing it is the
// caller's (Connection's operations store it before they call back).
Routine login(std::string username, std::string password, ResponseCallback callback);
Routine signup(std::string username, std::string password, std::string email, std::string version,
               ResponseCallback callback);
Routine newSignup(std::string phone, std::string version, std::string referrer, ResponseCallback callback);
// Sign-in through the social network with the access token it issued; the server verifies the
// token and signs in the account bound to it or creates one. Data: SocialSignIn.
struct SocialSignIn {
    std::string userKey;
    bool newAccount = false;  // the account was made by this sign-in
};
Routine socialLogin(std::string accessToken, std::string version, ResponseCallback callback);
// Phone validation ("userkey" sent when `userKey` is not empty) and the phone sign-in's first
// step: data "OK".
Routine confirmPhone(std::string phone, std::string userKey, ResponseCallback callback);
// Data: the account's key, or "OK" when the answer names none.
Routine confirmCode(std::string phone, std::string code, std::string userKey, ResponseCallback callback);
Routine updateUsername(std::string userKey, std::string username, ResponseCallback callback);  // "OK"
Routine mergeAccounts(std::string phoneUserKey, std::string usernameUserKey, ResponseCallback callback);  // "OK"
Routine userInfo(std::string userKey, ResponseCallback callback);  // FullUserPayload
Routine review(std::string userKey, int stars, ResponseCallback callback);  // "OK"
// The day's high score (int32); writes the three high-score preferences. `boardScore` is the
// board's current score.
Routine checkHighscore(std::string userKey, int boardScore, ResponseCallback callback);

// Game. The new-game chain: at most three attempts 2 s apart under the shared counter
// (Connection::count), all naming the chain with one request key so that the server answers a
// repeated attempt (its answer was lost) with the game it already made. Data: the GameData;
// installing it as the session's game is the caller's. An answer without "data" shows the
// error dialog, and 5 s later all dialogs close and the game leaves for the main menu
// without a callback.
Routine newGame(std::string userKey, std::optional<std::string> challengeID, ResponseCallback callback);
// The free undo and the video reward are credited only on the ad network's signed reward
// callback, which they carry when given one.
Routine freeUndo(std::string userKey, std::string gameId, ResponseCallback callback);  // "OK"
Routine freeUndo(std::string userKey, std::string gameId, std::optional<AdRewardCallback> reward,
                 ResponseCallback callback);  // "OK"
// "rewarded_ad_complete": data the new undo balance (int32), `heldUndos` when the answer names none.
Routine rewardedAdComplete(std::string userKey, std::optional<AdRewardCallback> reward, std::int32_t heldUndos,
                           ResponseCallback callback);
// Data: the new undo balance (int32); `heldUndos` when the answer names none.
Routine useUndo(std::string userKey, std::string gameId, std::int32_t heldUndos, ResponseCallback callback);

// Lists.
Routine winners(std::string userKey, int userId, ResponseCallback callback);             // Winners
Routine todayScores(std::string userKey, std::string userId, ResponseCallback callback);  // DailyRounds

// Social and challenges.
Routine searchUser(std::string userKey, std::string term, ResponseCallback callback);  // vector<UserChallengePayload>
Routine addFriend(std::string userKey, std::string code, ResponseCallback callback);   // LeaderboardEntryPayload
Routine follow(std::string userKey, int userId, bool follow, ResponseCallback callback);  // "OK"
Routine sendContacts(std::string userKey, std::string contacts, ResponseCallback callback);  // int32
Routine uploadPhoto(std::string userKey, std::string pngBytes, ResponseCallback callback);   // address
Routine challenges(std::string userKey, ResponseCallback callback);  // ChallengePayload
Routine requestChallenge(std::string userKey, int opponentID, int wagerAmount, ResponseCallback callback);  // id
Routine answerChallenge(std::string userKey, std::string challengeID, bool accept, ResponseCallback callback);  // id

// Store.
Routine validatePurchase(std::string userKey, ProductPurchased product, ResponseCallback callback);  // "OK"

}  // namespace exchange
}  // namespace zorvex
