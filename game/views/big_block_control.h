#pragma once
// The big tile: the number being placed over the chosen slot ("?" before a choice, "x" when it
// fits nowhere), its spin animation, its slide into the game-over layout and the speed play
// countdown. Children: "Frame" (the tile, holding the centre slot "Frame/Center"), "Frame/
// Spin" (the spin animation), "Frame/NoMoves", "Frame/GameOverFrame", "Frame/SpeedFrame",
// "SpeedPlay" (texts "Timer" and "Timer/MS") and "CenterButton".
#include <optional>
#include <string>

#include "game/board/board_types.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex {
class AudioPlayer;
}

namespace zorvex::board {

class BlockControl;

class BigBlockControl : public scene::Behaviour {
public:
    static BigBlockControl* instance;

    // The operations act on the instance and do nothing without one.
    static void Set(const std::string& value);
    static void Set(const std::string& value, const std::string& number);
    static void Set(const std::string& value, const std::string& number, scene::Color color);
    static void Set(const std::string& value, const std::string& number, BlockState state);
    static void Show();
    static void Hide();
    static void ShowNumber();
    static void HideNumber();
    static std::string SelectedLabel();  // the slot text under the number
    static std::string ValueLabel();
    static void AnimateBlock(bool spin);
    static void Transition(bool smoothTransition);
    static bool Spinning();
    // The speed play countdown: `remaining` seconds shown on the tile with its frame fading in,
    // or none, when the frame fades out and the panel goes.
    static void ShowSpeedCountdown(std::optional<double> remaining);
    // Where the tile sits on the canvas (placed tiles fly from here).
    static scene::Vec2 CanvasCenter();

    BlockControl* center = nullptr;
    scene::Node* blockTrans = nullptr;
    scene::Node* spinAnimation = nullptr;
    scene::Node* noMoves = nullptr;
    scene::Node* frameGameOver = nullptr;
    scene::Node* frameSpeed = nullptr;
    scene::Node* speedPlay = nullptr;
    scene::Button* centerButton = nullptr;
    float blockGameOverPosY = 0;
    float lerp = 0.01f, target = 0;
    float lerp2 = 0, target2 = 0;
    AudioPlayer* spinSource = nullptr;

    void awake() override;
    void start() override;
    void update() override;
    void lateUpdate() override;
    void onDestroy() override;

private:
    void setAlpha(scene::Node* n, float a);
    scene::Text* timer_ = nullptr;
    scene::Text* timerMs_ = nullptr;
    float popIn_ = 1.f;
    EventTokens events_;
};

}  // namespace zorvex::board
