#pragma once
// The drifting background pattern: every shape below the controller that carries a
// PatternProperties (rotation, speed; speed 1 by default) drifts up and to the right, x by
// speed x 3 and y by speed x 5 reference units a second; a shape whose y passes 2000 re-enters
// from the opposite side (x and y change sign). Each also turns by speed x rotation degrees a
// second (kept in `angle`; the renderer draws shapes unrotated, and the backdrop's shapes are
// round).
//
// It is ambient motion, like the backdrop's ambient tweens: it moves in whole steps of the scene
// manager's ambient rate and rests while the player has left the screen alone, so an idle screen
// is not drawn again. In a window the shapes stand on whole pixels: a drift of less than one
// pixel since the last change leaves them where they are, so such a step is not drawn either.
#include <vector>

#include "platform/scene/behaviour.h"

namespace zorvex {

class PatternProperties : public scene::Behaviour {
public:
    void configure(const json& values) override;
    float rotation = 0;
    float speed = 1;
};

class PatternAnimation : public scene::Behaviour {
public:
    struct PatternObject {
        scene::Node::Handle trans;
        float rotation = 0;  // degrees a second at speed 1 (the property's, negated)
        float speed = 1;
        float angle = 0;     // degrees turned so far
        scene::Vec2 at{};    // where the drift has taken it (the node shows it on the pixel grid)
    };

    static void registerTypes();

    void awake() override;
    void update() override;
    // Moves every shape by `seconds` of drift.
    void step(double seconds);

    std::vector<PatternObject> objects;

private:
    double pending_ = 0;  // drift time not shown yet (less than one ambient step)
};

}  // namespace zorvex
