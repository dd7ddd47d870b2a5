#pragma once
// The game's only client of the game server. Every exchange is a static operation that builds
// one form POST (or a GET of a feed) from the settings' base address, runs it as a routine on
// the single client, reads the answer as that exchange's protocol says, and calls the caller
// back once with a ConnectionResponse. Nothing throws to the caller.
//
// Callbacks run on the main thread, at most once per request, and never after StopAll() or
// when the answer expired the session (code 5 to "userinfo", "winners" or "todayscores": the
// player is told, and 5 s later the settings and preferences are cleared and "splash" loads).
//
// What the client shows or loads goes through ConnectionEffects (dialogs, scenes, payload).
//
// Each operation is a thin facade: it runs the exchange of net/connection/exchanges.h on the
// client's own routine owner with the signed-in player's key and game, and stores what the
// answer gives the session (a new key, the new game). A screen runs those exchanges on its own
// routines instead, so that closing it stops its requests.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "net/records/error_codes.h"
#include "net/connection/connection_effects.h"
#include "net/connection/connection_response.h"
#include "net/connection/server_request.h"
#include "net/records/full_user_payload.h"
#include "platform/ads.h"

namespace zorvex {

// A completed store purchase, as the validation exchange sends it.
struct ProductPurchased {
    std::string ProductId;
    std::string TransactionId;
    std::optional<std::string> Receipt;    // the purchase token; never logged
    std::optional<std::string> Signature;  // the store context (package name)
};

class Connection {
public:
    using Callback = std::function<void(ConnectionResponse)>;

    // Server error codes (the numbers the server puts in "code").
    static constexpr int ERROR_INVALID_PARAMS = protocol::ERROR_INVALID_PARAMS;
    static constexpr int ERROR_INVALID_GAME = protocol::ERROR_INVALID_GAME;
    static constexpr int ERROR_GAME_NOT_FOUND = protocol::ERROR_GAME_NOT_FOUND;
    static constexpr int ERROR_USER_NOT_FOUND = protocol::ERROR_USER_NOT_FOUND;
    static constexpr int ERROR_USER_NOT_SIGNED = protocol::ERROR_USER_NOT_SIGNED;
    static constexpr int ERROR_INVALID_MOVE = protocol::ERROR_INVALID_MOVE;
    static constexpr int ERROR_GENERATING_NUMBER = protocol::ERROR_GENERATING_NUMBER;
    static constexpr int ERROR_TIMEOUT = protocol::ERROR_TIMEOUT;
    static constexpr int ERROR_GAME_OVER = protocol::ERROR_GAME_OVER;
    static constexpr int ERROR_INVALID_USE = protocol::ERROR_INVALID_USE;
    static constexpr int ERROR_USING_UNDO = protocol::ERROR_USING_UNDO;
    static constexpr int ERROR_NO_UNDOS = protocol::ERROR_NO_UNDOS;
    static constexpr int ERROR_INVALID_SPEEDPLAY = protocol::ERROR_INVALID_SPEEDPLAY;
    static constexpr int ERROR_STARTING_SPEEDPLAY = protocol::ERROR_STARTING_SPEEDPLAY;
    static constexpr int ERROR_ADDING_UNDO = protocol::ERROR_ADDING_UNDO;
    static constexpr int ERROR_INVALID_PRODUCT = protocol::ERROR_INVALID_PRODUCT;
    static constexpr int ERROR_RETRIEVING_DATA = protocol::ERROR_RETRIEVING_DATA;
    static constexpr int ERROR_REWARD_NOT_VERIFIED = protocol::ERROR_REWARD_NOT_VERIFIED;
    static constexpr int ERROR_REWARD_ALREADY_USED = protocol::ERROR_REWARD_ALREADY_USED;
    static constexpr int ERROR_REWARD_LIMIT = protocol::ERROR_REWARD_LIMIT;

    // The messages the client shows.
    static constexpr const char* MSG_CONNECTION = "There was a problem with the connection.\nPlease try again later.";
    static constexpr const char* MSG_NO_SERVER = "Could not connect to the server.\nPlease check your internet connection.";
    static constexpr const char* MSG_CONNECTION_ERROR = "Connection Error.\nPlease try again.";
    static constexpr const char* MSG_BAD_CREDENTIALS =
        "Your credentials did \nnot match. Check your \nusername and password, \nor click help to reset \nyour password.";
    static constexpr const char* MSG_LOGIN_PROBLEM =
        "There was a problem\nlogging you in.\nPlease check your username\nand password, and try again.";
    static constexpr const char* MSG_SIGNUP_PROBLEM = "There was problem authenticating your account";
    static constexpr const char* MSG_USERNAME_PROBLEM = "There was a problem updating your username.\nPlease try again later.";
    static constexpr const char* MSG_PURCHASE_PROBLEM = "There was a problem validating the purchase.\nPlease try again later.";
    static constexpr const char* MSG_NO_USERS = "No users were found matching your search request.";
    static constexpr const char* MSG_PHOTO_PROBLEM = "There was a problem uploading your photo.\nPlease try again later.";
    static constexpr const char* MSG_USER_NOT_AVAILABLE = "User not available.\nPlease try another challenge.";
    static constexpr const char* MSG_ACCEPT_NOT_AVAILABLE = "Challenge not available.\nPlease try another challenge.";
    static constexpr const char* MSG_DECLINE_NOT_AVAILABLE = "Challenge not available.\nPlease try again later.";
    static constexpr const char* MSG_UNKNOWN_ERROR = "Unknown Error";
    static constexpr const char* MSG_SESSION_EXPIRED =
        "Your account session has expired or this account is being used from another device.\nPlease sign in again.";

    // Attempts made by the current chain of new-game requests (shared by all chains).
    static inline std::int32_t count = 0;

    // The single client, created on first use.
    static Connection& instance();

    // The invitation code sent with a phone sign-up; empty (absent) unless set.
    static const std::string& ReferrerCode();
    static void ReferrerCode(std::string code);

    // Feeds.
    static RequestHandle GamePayload(Callback callback);        // data: GamePayload (or none)
    static RequestHandle WeeklyLeaderboard(Callback callback);  // data: json array (or none)

    // Account and session.
    static RequestHandle Login(std::string username, std::string password, Callback callback);  // data: key
    static RequestHandle Signup(std::string username, std::string password, std::string email,
                                Callback callback);                                           // data: key
    static RequestHandle NewSignup(std::string phone, Callback callback);                     // data: key
    // The social network's access token (never logged); the key it gives is stored.
    static RequestHandle SocialLogin(std::string accessToken, Callback callback);  // exchange::SocialSignIn
    static RequestHandle ValidatePhone(std::string phone, Callback callback);                 // data: "OK"
    static RequestHandle NewLogin(std::string phone, Callback callback);                      // data: "OK"
    static RequestHandle ConfirmCode(std::string phone, std::string code, Callback callback);  // key or "OK"
    static RequestHandle UpdateUsername(std::string username, Callback callback);             // data: "OK"
    static RequestHandle MergeAccounts(std::string phoneUserKey, std::string usernameUserKey,
                                       Callback callback);                                    // data: "OK"
    static RequestHandle GetUserInfo(Callback callback);                                      // FullUserPayload
    static RequestHandle SendReview(int stars, Callback callback);                            // data: "OK"
    static RequestHandle CheckHighscore(Callback callback);                                   // int32

    // Game.
    static RequestHandle StartNewGame(std::optional<std::string> challengeID, Callback callback,
                                      bool updateUserInfo);  // data: GameData
    // The free undo and the video reward are credited only on the ad network's signed reward
    // callback: without one given, the last reward AdManager holds (AdManager::TakeReward).
    static RequestHandle AddFreeUndo(Callback callback);      // data: "OK"
    static RequestHandle AddFreeUndo(Callback callback, std::optional<AdRewardCallback> reward);
    static RequestHandle RewardedAdComplete(Callback callback);  // data: int32 balance
    static RequestHandle RewardedAdComplete(Callback callback, std::optional<AdRewardCallback> reward);
    static RequestHandle UseUndo(Callback callback);          // data: int32 balance

    // Lists.
    static RequestHandle GetWinners(int userId, Callback callback);          // data: Winners
    static RequestHandle GetScorexs(std::string userId, Callback callback);  // data: DailyRounds

    // Social and challenges.
    static RequestHandle SearchUser(std::string searchText, Callback callback);  // vector<UserChallengePayload>
    static void AddFriend(std::string code, Callback callback);                  // LeaderboardEntryPayload
    static void Follow(int userId, Callback callback);                           // "OK"
    static void UnFollow(int userId, Callback callback);                         // "OK"
    static RequestHandle SendContacts(std::string contactsData, Callback callback);  // int32
    // The photo as PNG bytes; it is cut to its centred square, scaled to 512 x 512 when larger
    // than 530 pixels, and sent as Base64 PNG. Data: the new portrait's address.
    static RequestHandle UploadPhoto(std::string pngBytes, Callback callback);
    static RequestHandle GetChallenges(Callback callback);  // ChallengePayload
    static RequestHandle RequestChallenge(int opponentID, int wagerAmount, Callback callback);  // id text
    static RequestHandle AcceptChallenge(std::string challengeID, Callback callback);           // id text
    static RequestHandle DeclineChallenge(std::string challengeID, Callback callback);          // id text

    // Store.
    static RequestHandle ValidatePurchase(ProductPurchased product, Callback callback);  // "OK"
    static void Purchase(struct UndoItem item, std::function<void(bool)> done);  // net/iap/undo_item.h

    // Stops every request routine of the client; stopped requests never call back. The
    // new-game counter keeps its value.
    static void StopAll();
    // Starts the session-expiry routine.
    static void logout();
    // The callback of the user-record refresh before a new game: installs the record as the
    // signed-in user's and hands the payload to the start-up controller; logs the message
    // of a failure.
    static void fetchResponse(ConnectionResponse response);

    // Routines running on the client.
    static std::size_t RunningCount();

private:
    Connection() = default;
    template <class R>
    static RequestHandle run(R routine);

    FollowingOwner owner_;
    std::string referrerCode_;
};

}  // namespace zorvex
