/*
 * Places people evenly round a circle and moves them on a little each frame. SetOffset sizes the
 * ring and Add puts people on it; lateUpdate then eases size, speed and scales and writes the
 * positions. draw sets image and path together, so people stay on the drawn edge.
 */
#include "home/circle/circle_ring_control.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zorvex::home {

scene::Vec2 EllipsePath::Evaluate(float step) const {
    const float a = 2 * std::numbers::pi_v<float> * step / static_cast<float>(std::max(steps, 1));
    return {std::sin(a) * xAxis, std::cos(a) * yAxis};
}

void CircleRingControl::awake() {
    ring = node().getComponent<scene::Image>();
    circle.steps = kArcSteps;
    speed = 20;
}

void CircleRingControl::draw(int p) {
    drawn_ = p;
    node().transform().sizeDelta = {static_cast<float>(p), static_cast<float>(p)};
    circle.xAxis = circle.yAxis = static_cast<float>(p) / 2;
}

// Starts at twice the target and shrinks: with distance 560 the diameter is 1120 at first and
// settles at 560.
void CircleRingControl::SetOffset(bool isOdd, float distance) {
    odd = isOdd;
    padding = distance;
    currPadding = 2 * distance;
    draw(static_cast<int>(2 * distance));
}

void CircleRingControl::Add(scene::Node& person, float targetScale) {
    if (person.parent() != &node()) person.setParent(&node());
    person.transform().localScale = {0, 0};
    players.push_back({&person, targetScale});
}

void CircleRingControl::lateUpdate() {
    const float dt = static_cast<float>(deltaTime());
    speed = std::max(1.f, speed - 5 * dt);
    currPadding += (padding - currPadding) * std::clamp(2 * dt, 0.f, 1.f);
    if (static_cast<int>(currPadding) != drawn_) draw(static_cast<int>(currPadding));
    shift += speed * dt;
    if (shift > static_cast<float>(circle.steps)) shift = 0;
    const float k = static_cast<float>(players.size());
    for (std::size_t i = 0; i < players.size(); ++i) {
        PlayerOrbit& p = players[i];
        // Four people stand 90 steps apart, and an odd ring adds 180. With no people k is 0, but
        // the loop that divides by it does not run.
        const float step = static_cast<float>(circle.steps) / k * static_cast<float>(i) +
                           (odd ? static_cast<float>(circle.steps) / 2 : 0) + shift;
        scene::RectTransform& t = p.trans->transform();
        t.anchoredPosition = circle.Evaluate(step);
        const float s = t.localScale.x + (p.scale - t.localScale.x) * std::clamp(dt, 0.f, 1.f);
        t.localScale = {s, s};
    }
}

}  // namespace zorvex::home
