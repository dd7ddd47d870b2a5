#pragma once
// Every persistent preference key of the game, named once, with the defaults that go with
// them and the small readers of the hint and highlight settings.
#include <array>
#include <string_view>

#include "platform/preferences.h"

namespace zorvex::prefs {

// Account and settings record.
inline constexpr std::string_view USER_KEY = "user_key";            // text; empty when missing
inline constexpr std::string_view UNDO_TUTORIAL = "undo_tutorial";  // int 0/1
// Start-up and menu.
inline constexpr std::string_view WELCOMED = "welcomed";                  // "true"; only existence counts
inline constexpr std::string_view LAUNCH_KEY = "LAUNCH_KEY";              // int, launches on this device
inline constexpr std::string_view NOTIFICATION_KEY = "NOTIFICATION_KEY";  // short date of the last push check
inline constexpr std::string_view LAST_RATE_US = "LastRateUs";            // app version reviewed
inline constexpr std::string_view GLOBAL_GAME_COUNT = "global_game_count";  // int, games started
inline constexpr std::string_view TUTORIAL = "tutorial";                  // int 1; only existence counts
// Player settings.
inline constexpr std::string_view SOUND = "sound";  // int 1/0
inline constexpr int SOUND_DEFAULT = 1;             // effects play on a first launch
inline constexpr std::string_view SUGGESTIONS = "suggestions";          // hint bit set, below
inline constexpr std::string_view HIGHLIGHTING_ON = "highlighting_on";  // "true"/"false", any case
// Sign-in and copies of the user record.
inline constexpr std::string_view FB_LOGIN = "FBLogin";  // int 1
inline constexpr std::string_view PAYMENT_METHOD = "payment_method";
inline constexpr std::string_view GAME_PAYLOAD = "gamepayload";  // JSON of the game-wide feed
inline constexpr std::string_view USERNAME = "username";
inline constexpr std::string_view USER_EMAIL = "user_email";
inline constexpr std::string_view VERSION = "version";
inline constexpr std::string_view VERSION_UPDATES = "version_updates";
inline constexpr std::string_view USER_ID = "user_id";
inline constexpr std::string_view REVIEW_PROMPT = "review_prompt";
inline constexpr std::string_view UNDO_BUTTONS = "undo_buttons";
inline constexpr std::string_view GRANTED_FREE_UNDOS = "granted_free_undos";
inline constexpr std::string_view SIGNUP_PHONE = "signup_phone";  // digits a new account was made with
// What belongs to the signed-in account alone: dropped whenever the stored user key changes
// (a logout, another account signing in on this device).
inline constexpr std::array ACCOUNT_BOUND{SIGNUP_PHONE};
// Board and game.
inline constexpr std::string_view UNDO_ALERT = "UndoAlert";  // int 1
inline constexpr std::string_view DAILY_HIGH_SCORE = "daily_high_score";              // "true"
inline constexpr std::string_view DAILY_HIGH_SCORE_VALUE = "daily_high_score_value";  // int
inline constexpr std::string_view DAILY_HIGH_SCORE_SHOWN = "daily_high_score_shown";  // marker
inline constexpr std::string_view GAME_ID = "game_id";                                // marker
// Permissions asked once (int 1).
inline constexpr std::string_view PERMISSION_READ_CONTACTS = "android.permission.READ_CONTACTS";
inline constexpr std::string_view PERMISSION_WRITE_EXTERNAL_STORAGE = "android.permission.WRITE_EXTERNAL_STORAGE";
inline constexpr std::string_view PERMISSION_ACCESS_FINE_LOCATION = "android.permission.ACCESS_FINE_LOCATION";

// Sound effects are on unless "sound" holds something other than 1.
bool soundOn(const Preferences& preferences);

// The hint setting: bit 1 = hints on; 2 (simple) or 4 (full) is added to it, so stored
// values are 2 to 5; 0 means nothing stored yet (hints off, full hints).
inline constexpr int HINTS_ON = 1;
inline constexpr int HINTS_SIMPLE = 2;
inline constexpr int HINTS_FULL = 4;

struct HintSetting {
    bool on = false;
    bool simple = false;  // false: full hints
    bool operator==(const HintSetting&) const = default;
};

HintSetting decodeHints(int stored);
int encodeHints(HintSetting setting);
HintSetting readHints(const Preferences& preferences);
void writeHints(Preferences& preferences, HintSetting setting);

// The highlight setting: the text "true" or "false", read in lower case; missing is off.
bool readHighlighting(const Preferences& preferences);
void writeHighlighting(Preferences& preferences, bool on);

}  // namespace zorvex::prefs
