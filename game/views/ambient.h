#pragma once
// The clock of the game screen's ambient motion (the spin button's pulse, the legal slots'
// glow): it moves in the scene manager's ambient steps and stands still while the player has
// left the screen alone, so an idle screen stops changing and need not be drawn again.
namespace zorvex::board {

double AmbientTime();
// The screen's start: its steps fall together with those of its ambient tweens, which count from
// the moment the screen came up, so both change in the same frames.
void SetAmbientOrigin(double sceneTime);

}  // namespace zorvex::board
