#pragma once
// The spin button: a surface ("ButtonSurface" with its "Label") that spins on press, the
// round's score ("Score") and the big play button ("PlayButton"). The number of a spin is not
// revealed while the button is still held. Its "Glow" child is the button's effect object.
#include <array>
#include <string>

#include "platform/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::board {

class ScoreButtonControl : public scene::Behaviour {
public:
    static constexpr const char* SPIN = "SPIN";
    static constexpr const char* PLACE = "PLACE YOUR TILE";
    static constexpr scene::Color enabledColor{0.38039216f, 1.f, 0.03137255f, 1.f};
    static constexpr scene::Color disabledColor{0.03137255f, 0.9019608f, 0.50980395f, 1.f};
    static constexpr int adRoll = 1;

    static constexpr scene::BoundChild kSurface{"ButtonSurface", "Button"};
    static constexpr scene::BoundChild kLabel{"ButtonSurface/Label", "Text"};
    static constexpr std::array kBoundChildren{kSurface, kLabel};

    static ScoreButtonControl* instance;
    static bool isPressed;
    static Event<> OnButtonChange;

    static bool buttonEnabled() { return _buttonEnabled; }
    static void setButtonEnabled(bool value);
    static void SetButtonLabel(const std::string& text);
    static std::string ButtonLabel();
    static void ShowPlayButton();
    static void HidePlayButton();
    static scene::Node* EffectObj();

    scene::Node* positionObject = nullptr;
    bool blink = false;

    void awake() override;
    void update() override;
    void onDestroy() override;

    void OnMouseDown();
    void OnMouseUp();

private:
    void applyEnabled();
    static inline bool _buttonEnabled = false;
    scene::Node* surface_ = nullptr;
    scene::Image* surfaceImage_ = nullptr;
    scene::Button* button_ = nullptr;
    scene::Text* label_ = nullptr;
    scene::Text* score_ = nullptr;
    scene::Node* playButton_ = nullptr;
    scene::Node* glow_ = nullptr;
    bool heldByPointer_ = false;
    EventTokens events_;
};

}  // namespace zorvex::board
