#pragma once
// The error codes of the game server's answers ("code" beside "message"). The server writes
// them and the client reads them; both include this one list.
namespace zorvex::protocol {

enum ErrorCode : int {
    ERROR_INVALID_PARAMS = 1,
    ERROR_INVALID_GAME = 2,
    ERROR_GAME_NOT_FOUND = 3,
    ERROR_USER_NOT_FOUND = 4,
    ERROR_USER_NOT_SIGNED = 5,
    ERROR_INVALID_MOVE = 10,
    ERROR_GENERATING_NUMBER = 11,
    ERROR_TIMEOUT = 12,
    ERROR_GAME_OVER = 13,
    ERROR_INVALID_USE = 14,
    ERROR_USING_UNDO = 15,
    ERROR_NO_UNDOS = 16,
    ERROR_INVALID_SPEEDPLAY = 17,
    ERROR_STARTING_SPEEDPLAY = 18,
    ERROR_ADDING_UNDO = 19,
    ERROR_INVALID_PRODUCT = 20,
    ERROR_RETRIEVING_DATA = 21,
    ERROR_TRY_AGAIN = 22,  // the server is busy or the client asks too often: try again shortly
    // A spin sooner after the previous one than a client can spin (the server's minimum spin
    // interval): refused, nothing dealt; spinning again later works.
    ERROR_SPIN_TOO_FAST = 23,
    // A reward (free undo, rewarded video) is credited only on the ad network's signed reward
    // callback, once per transaction and up to a number of undos a day; nothing is credited when
    // one of these is answered.
    ERROR_REWARD_NOT_VERIFIED = 24,  // no callback, or one whose signature is not the network's
    ERROR_REWARD_ALREADY_USED = 25,  // this reward's transaction was credited before
    ERROR_REWARD_LIMIT = 26,         // the day's rewarded undos are used up
    // A social-network sign-in whose access token the server cannot verify: not signed by the
    // network (forged, or for another server) or expired. Nothing is signed in or created.
    ERROR_SOCIAL_NOT_VERIFIED = 27,
};

}  // namespace zorvex::protocol
