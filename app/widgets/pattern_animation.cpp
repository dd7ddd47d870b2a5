/*
 * Moves a set of background shapes at a steady drift. On awake the settings of each shape are
 * copied into a record of its own; update then gathers frame time into whole ambient steps, and
 * step advances the records and places the nodes. The exact position lives in the record, the
 * rounded one in the node.
 */
#include "app/widgets/pattern_animation.h"

#include <cmath>

#include "platform/scene/layout_file.h"
#include "platform/scene/scene_manager.h"

namespace zorvex {

void PatternProperties::configure(const json& values) {
    scene::LayoutValues v(values, scene::LayoutContext::current());
    v.number("rotation", rotation);
    v.number("speed", speed);
    v.finish({"type", "enabled"});
}

void PatternAnimation::registerTypes() {
    // Both types are registered together, so finding the first is enough to know about the second.
    if (scene::ComponentRegistry::has("PatternAnimation")) return;
    scene::ComponentRegistry::addController<PatternAnimation>("PatternAnimation");
    scene::ComponentRegistry::addController<PatternProperties>("PatternProperties");
}

void PatternAnimation::awake() {
    std::vector<PatternProperties*> found;
    node().getComponentsInChildren(found, true);
    for (PatternProperties* p : found) {
        // The drift starts from where the layout put the shape.
        objects.push_back({p->node().handle(), -p->rotation, p->speed, 0, p->node().transform().anchoredPosition});
        p->setEnabled(false);  // read once: the shape is the animation's now
    }
}

void PatternAnimation::update() {
    scene::SceneManager* scenes = scene::SceneManager::current();
    const double dt = scene::SceneManager::currentFrameTime();
    if (!scenes) return step(dt);
    // Returning before the time is added means a pause leaves no backlog, and the shapes do not
    // jump when motion resumes.
    if (scenes->ambientPaused()) return;
    if (scenes->ambientRate <= 0) return step(dt);
    // Whole ambient steps only.
    pending_ += dt;
    // At a rate of 20 a step is 0.05 s: with 0.12 s pending, two steps are taken and 0.02 s is
    // carried over. The 1e-9 keeps a sum that rounding left just short of a step from waiting
    // another frame.
    const double each = 1.0 / scenes->ambientRate;
    if (pending_ + 1e-9 < each) return;
    const double steps = std::floor(pending_ / each + 1e-9);
    pending_ -= steps * each;
    step(steps * each);
}

void PatternAnimation::step(double seconds) {
    const scene::SceneManager* scenes = scene::SceneManager::current();
    const float perUnit = scenes ? scenes->pixelsPerUnit : 0.f;
    for (PatternObject& o : objects) {
        scene::Node* n = o.trans.get();
        // A shape whose node is gone is passed over; its record stays in the list.
        if (!n) continue;
        scene::Vec2& p = o.at;
        p.x += static_cast<float>(o.speed * seconds * 3);
        p.y += static_cast<float>(o.speed * seconds * 5);
        if (p.y > 2000) {
            p.x = -p.x;
            p.y = -p.y;
        }
        o.angle += static_cast<float>(o.speed * seconds * o.rotation);
        scene::Vec2& shown = n->transform().anchoredPosition;
        if (perUnit <= 0) {
            shown = p;
            continue;
        }
        // Whole pixels from the layout's place: the edges move only when they cross one.
        const float pixel = 1.f / perUnit;
        // With 2 pixels per unit a pixel is 0.5: from 10, a drift to 10.2 rounds to no move, and
        // one to 10.3 shows 10.5. Small drifts are not lost, because they add up in `at`.
        auto onGrid = [&](float from, float to) { return from + std::round((to - from) / pixel) * pixel; };
        shown = {onGrid(shown.x, p.x), onGrid(shown.y, p.y)};
    }
}

}  // namespace zorvex
