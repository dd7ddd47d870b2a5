/*
 * Derives the ambient clock from the scene time: held still during an idle pause, then rounded
 * down to whole ambient steps.
 */
#include "game/views/ambient.h"

#include <cmath>

#include "platform/scene/scene_manager.h"

namespace zorvex::board {

namespace {
double origin = 0;
}

void SetAmbientOrigin(double sceneTime) { origin = sceneTime; }

double AmbientTime() {
    const scene::SceneManager* m = scene::SceneManager::current();
    if (!m) return 0;
    double t = m->time();
    // Frozen where the pause began.
    if (m->ambientPaused()) t -= m->idleSeconds() - m->ambientIdlePause;
    // At rate 10 and origin 2, t = 2.57 gives floor(5.701) = 5 steps, so 2.5. The 1e-3 keeps a
    // time just short of a step through rounding from falling a whole step back.
    if (m->ambientRate > 0) t = origin + std::floor((t - origin) * m->ambientRate + 1e-3) / m->ambientRate;
    return t;
}

}  // namespace zorvex::board
