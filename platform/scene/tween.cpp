/*
 * Moves a node's scale, position or alpha between two values. restart() zeroes the clock and shows
 * the start value; update() then adds frame time, subtracts the delay, folds loops back into 0..1
 * and passes the result to apply(), which eases it and writes to the node. stop(), finish() and
 * the end of a Loop::Once run clear playing_, after which update() does nothing.
 */
#include "platform/scene/tween.h"

#include "platform/scene/components.h"
#include "platform/scene/scene_manager.h"

#include <algorithm>
#include <cmath>

namespace zorvex::scene {

float Tween::eased(Ease e, float t) {
    t = std::clamp(t, 0.f, 1.f);
    switch (e) {
        case Ease::Linear: return t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
        case Ease::OutBack: {
            const float c1 = 1.70158f, c3 = c1 + 1;
            // Runs from 0 to 1 but overshoots on the way: t = 0.5 gives about 1.09.
            return 1 + c3 * std::pow(t - 1, 3.f) + c1 * std::pow(t - 1, 2.f);
        }
    }
    return t;
}

void Tween::restart() {
    elapsed_ = 0;
    ambientStep_ = -1;
    playing_ = true;
    if (attached()) apply(0);
}

void Tween::finish() {
    playing_ = false;
    if (attached()) apply(1);
}

void Tween::apply(float t) {
    const float k = eased(ease, t);
    const Vec2 v = from + (to - from) * k;
    switch (property) {
        case Property::Scale: node().transform().localScale = v; break;
        case Property::Position: node().transform().anchoredPosition = v; break;
        case Property::Alpha:
            if (auto* g = node().getComponent<CanvasGroup>()) g->alpha = std::clamp(v.x, 0.f, 1.f);
            break;
    }
}

void Tween::update() {
    if (!playing_) return;
    SceneManager* m = SceneManager::current();
    // Returning before the clock advances lets the motion resume where it rested.
    if (ambient && m && m->ambientPaused()) return;
    elapsed_ += static_cast<float>(SceneManager::currentFrameTime());
    float active = elapsed_ - delay;
    if (active < 0) return;
    if (ambient && m && m->ambientRate > 0 && loop != Loop::Once) {
        // Only whole steps of the ambient rate are shown.
        const double step = std::floor(active * m->ambientRate + 1e-3);  // float time sums run a hair short
        if (step == ambientStep_) return;
        // At a rate of 10, 0.3 s is step 3; calls before step 4 change nothing.
        ambientStep_ = step;
        active = static_cast<float>(step / m->ambientRate);
    }
    const float d = std::max(1e-4f, duration);
    float t = active / d;
    if (t >= 1) {
        switch (loop) {
            case Loop::Once:
                apply(1);
                // Cleared before the signal, so a handler that calls restart() keeps the tween
                // running.
                playing_ = false;
                onComplete.raise();
                return;
            case Loop::Repeat: t = std::fmod(t, 1.f); break;
            case Loop::PingPong: {
                const float cycle = std::fmod(t, 2.f);
                // 1.25 becomes 0.75 on the way back.
                t = cycle > 1 ? 2 - cycle : cycle;
                break;
            }
        }
    }
    apply(t);
}

}  // namespace zorvex::scene
