#pragma once
// Small display components of the game screen.
#include <string>
#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::board {

// A flipbook on the node's Image ("sprites" in the layout). Without sprites it flips through
// numbers on the node's Text instead, like a reel.
class TileSpin : public scene::Behaviour {
public:
    bool disableOnAwake = true;
    float speed = 1;
    std::vector<std::string> sprites;
    float index = 0;
    scene::Image* image = nullptr;

    void configure(const json& values) override;
    void awake() override;
    void onEnable() override;
    void update() override;

private:
    scene::Text* text_ = nullptr;
    int shown_ = -1;
};

// Colours a button's text after its image: when the image colour changes, the text takes the
// image colour lightened by 0.1 (outlined texts only).
class ButtonState : public scene::Behaviour {
public:
    bool useTextColor = true;
    scene::Image* buttonImage = nullptr;
    scene::Color buttonColor{-1, -1, -1, -1};
    scene::Text* text = nullptr;

    void configure(const json& values) override;
    void awake() override;
    void update() override;
};

// Copies an animated scale onto its node late in the frame and hides the node when the
// animation asks for it.
class AnimHelper : public scene::Behaviour {
public:
    scene::Vec2 scale{1, 1};
    bool disableObject = false;

    void lateUpdate() override;
    void onDisable() override { disableObject = false; }
};

}  // namespace zorvex::board
