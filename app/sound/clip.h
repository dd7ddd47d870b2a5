#pragma once
// The game's sound effects. The numbers are fixed: other code and saved layouts refer to them.
namespace zorvex {

enum class Clip {
    None = 0,
    TileSpin = 1,
    Win = 2,
    WinDaily = 3,
    Click = 4,
    TileSelect = 5,
    TileDeselect = 6,
    BadAnswer = 7,
    GameOver = 8,
    Highlight = 9,
    Welcome = 10,
    Notification = 11,
    Milestone = 12,
    Rocket = 13,
    SummaryField = 14,
    SummaryField2 = 15,
    Counter = 16,  // has no sound: playing it does nothing
    SpeedPlayAlert = 17,
    SpeedPlayEnd = 18,
    UndoSound = 19,
    Point = 20,
    PointEnd = 21,
    ChalkDraw = 22,
};

}  // namespace zorvex
