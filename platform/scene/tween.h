#pragma once
// Tween: a small motion on its node, played when the node is enabled or on restart(): scale
// (a dialog's scale-in), opacity through the node's CanvasGroup (fades), or anchored position
// (slides, drifting shapes). An ambient tween (a drifting backdrop shape) moves at a low rate and
// rests while the player is idle, so an idle screen is not redrawn.
#include "platform/scene/node.h"

namespace zorvex::scene {

class Tween : public ComponentOf<Tween> {
public:
    static constexpr std::string_view kTypeName = "Tween";
    std::string_view typeName() const override { return kTypeName; }

    enum class Property { Scale, Alpha, Position };
    enum class Ease { Linear, OutQuad, InOutQuad, OutBack };
    enum class Loop { Once, Repeat, PingPong };

    Property property = Property::Scale;
    Vec2 from{0.85f, 0.85f};
    Vec2 to{1, 1};      // for Alpha only x is used
    float duration = 0.25f;
    float delay = 0;
    Ease ease = Ease::OutBack;
    Loop loop = Loop::Once;
    bool playOnEnable = true;
    // Ambient motion (a background shape's drift): moves at the scene manager's ambient rate and
    // pauses while the player is idle (SceneManager::ambientRate, ambientIdlePause).
    bool ambient = false;

    Signal<> onComplete;

    void restart();
    void stop() { playing_ = false; }
    // Jumps to the end value.
    void finish();
    bool playing() const { return playing_; }
    float elapsed() const { return elapsed_; }

    static float eased(Ease e, float t);

    void onEnable() override {
        if (playOnEnable) restart();
    }
    void update() override;

private:
    void apply(float t);
    bool playing_ = false;
    float elapsed_ = 0;
    double ambientStep_ = -1;  // the last ambient step applied
};

}  // namespace zorvex::scene
