#pragma once
// The vocabulary of the dialog window: templates, header icons, the window's colours and the
// fill fractions of the star rating.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/scene/types.h"

namespace zorvex {

// The template a window is laid out from.
enum class PopupType {
    Simple = 0,
    Dual = 1,
    Triple = 2,
    Notification = 3,
    Tutorial = 4,
    SignUp = 5,
    SignIn = 6,
    UserName = 7,
    Help = 8,
    Highscore = 9,
    RateUs = 10,
    DailyHighest = 11,
    DailyWon = 12,
    Welcome = 13,
    Warning = 14,
    UndoAlert = 15,
    UndoAlert2 = 16,
    UndoTutorial1 = 17,
    UndoTutorial2 = 18,
    UndoTutorial3 = 19,
    UndoInvite = 20,
    ChallengeList = 21,
    ChallengeAlert = 22,
    ChallengeSetup = 23,
    ChallengePlay = 24,
    Offerwall = 25,
};
inline constexpr int kPopupTypeCount = 26;
std::string_view popupTypeName(PopupType type);
// The undo family: alerts, tutorial pages and the invitation.
bool isUndoType(PopupType type);

// The icon above the window.
enum class PopupHeaderType {
    Notification = 0,
    Tutorial = 1,
    DailyHighest = 2,
    DailyWon = 3,
    Welcome = 4,
    Warning = 5,
    Portrait = 6,
    Challenge = 7,
    Undo = 8,
    Offerwall = 9,
};
inline constexpr int kPopupHeaderTypeCount = 10;
// "Notification", "Portrait", ...; empty for a value outside the enumeration.
std::string_view popupHeaderTypeName(PopupHeaderType type);
// The picture drawn for the icon ("icon_notification"); empty for Portrait, Undo and values
// outside the enumeration (they only have a child object).
std::string_view popupHeaderIconName(PopupHeaderType type);

// A text argument of a request: nullopt keeps the template's label.
using OptText = std::optional<std::string>;

namespace popup_colors {
inline constexpr scene::Color WINDOWCOLOR_CYAN = scene::Color::rgba8(50, 195, 248);
inline constexpr scene::Color WINDOWCOLOR_GREEN = scene::Color::rgba8(116, 230, 14);
inline constexpr scene::Color BUTTONCOLOR_GREEN = scene::Color::rgba8(102, 255, 10);
inline constexpr scene::Color BUTTONCOLOR_CYAN = scene::Color::rgba8(21, 235, 255);
inline constexpr scene::Color BUTTONCOLOR_ORANGE = scene::Color::rgba8(236, 193, 0);
inline constexpr scene::Color LABELCOLOR_TITLE = scene::Color::rgba8(42, 175, 255);
inline constexpr scene::Color LABELCOLOR_SCORE = scene::Color::rgba8(254, 227, 0);
inline constexpr scene::Color LABELCOLOR_SCORESHADOW = scene::Color::rgba8(232, 130, 62);
inline constexpr scene::Color LABELCOLOR_BLACK = scene::Color::rgba8(54, 54, 54);
inline constexpr scene::Color LABELCOLOR_CYAN = scene::Color::rgba8(100, 206, 255);
inline constexpr scene::Color LABELCOLOR_GREEN = scene::Color::rgba8(140, 251, 96);
}  // namespace popup_colors

// Shadow colour that goes with a button or title colour: halfway to a little over white.
inline scene::Color lightShadowOf(scene::Color c, float alpha) {
    return {(c.r + 1.7f) / 2.f, (c.g + 1.7f) / 2.f, (c.b + 1.7f) / 2.f, alpha};
}

// Today's date written out in full ("Tuesday, December 23, 2026") on the device's calendar, and
// the same with everything up to and including its first comma taken away.
std::string longDateToday();
std::string afterFirstComma(const std::string& longDate);

}  // namespace zorvex
