/*
 * Turns the dialog enumerations into names through tables indexed by the enumerator's number. Each
 * lookup checks its range first and gives an empty view for values outside it. The views refer to
 * string literals, so callers may keep them.
 */
#include "app/dialogs/popup_types.h"

namespace zorvex {

namespace {
// Slot n belongs to the enumerator with value n, so a type inserted mid-enumeration needs its name
// at the same place here. A table left too short still compiles, with empty names at its end.
constexpr std::array<std::string_view, kPopupTypeCount> kTypeNames = {
    "Simple",       "Dual",          "Triple",        "Notification",  "Tutorial",      "SignUp",        "SignIn",
    "UserName",     "Help",          "Highscore",     "RateUs",        "DailyHighest",  "DailyWon",      "Welcome",
    "Warning",      "UndoAlert",     "UndoAlert2",    "UndoTutorial1", "UndoTutorial2", "UndoTutorial3", "UndoInvite",
    "ChallengeList", "ChallengeAlert", "ChallengeSetup", "ChallengePlay", "Offerwall",
};
constexpr std::array<std::string_view, kPopupHeaderTypeCount> kHeaderNames = {
    "Notification", "Tutorial", "DailyHighest", "DailyWon", "Welcome", "Warning", "Portrait", "Challenge", "Undo", "Offerwall",
};
constexpr std::array<std::string_view, kPopupHeaderTypeCount> kHeaderIcons = {
    "icon_notification", "icon_tutorial", "icon_daily_highest", "icon_daily_won", "icon_welcome",
    "icon_warning",      "",              "icon_challenge",     "",               "icon_offer",
};
}  // namespace

std::string_view popupTypeName(PopupType type) {
    const int i = static_cast<int>(type);
    return i >= 0 && i < kPopupTypeCount ? kTypeNames[static_cast<std::size_t>(i)] : std::string_view{};
}

// Compares numbers, 15 to 20, so the undo types must stay contiguous with UndoAlert first and
// UndoInvite last.
bool isUndoType(PopupType type) {
    const int i = static_cast<int>(type);
    return i >= static_cast<int>(PopupType::UndoAlert) && i <= static_cast<int>(PopupType::UndoInvite);
}

std::string_view popupHeaderTypeName(PopupHeaderType type) {
    const int i = static_cast<int>(type);
    return i >= 0 && i < kPopupHeaderTypeCount ? kHeaderNames[static_cast<std::size_t>(i)] : std::string_view{};
}

std::string_view popupHeaderIconName(PopupHeaderType type) {
    const int i = static_cast<int>(type);
    return i >= 0 && i < kPopupHeaderTypeCount ? kHeaderIcons[static_cast<std::size_t>(i)] : std::string_view{};
}

}  // namespace zorvex
