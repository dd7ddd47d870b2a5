#pragma once
// A ring of people orbiting the centre of the circle screen: the ring grows from twice its
// distance to it, the people run round it (fast at first, slowing to a crawl) and grow to a
// size that follows their amount. Odd rings start their people half a turn on.
//
// The ring's own Image draws it, sized to the drawn padding (its diameter in layout units).
#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::home {

// A path round an ellipse, cut into a number of steps.
struct EllipsePath {
    float xAxis = 0, yAxis = 0;
    int steps = 1;
    scene::Vec2 Evaluate(float step) const;
};

struct PlayerOrbit {
    scene::Node* trans = nullptr;
    float scale = 1;  // the size it grows to
};

class CircleRingControl : public scene::Behaviour {
public:
    static constexpr int kArcSteps = 360;

    scene::Image* ring = nullptr;
    EllipsePath circle;
    std::vector<PlayerOrbit> players;
    bool odd = false;
    float padding = 0;
    float currPadding = 0;
    float shift = 0;
    float speed = 20;

    void SetOffset(bool odd, float distance);
    void Add(scene::Node& person, float targetScale);
    // The padding the ring is drawn with.
    int DrawnPadding() const { return drawn_; }

    void awake() override;
    void lateUpdate() override;

private:
    void draw(int padding);
    int drawn_ = 0;
};

}  // namespace zorvex::home
