#include "platform/scene/behaviour.h"

#include "platform/scene/scene_manager.h"

namespace zorvex::scene {

SceneManager& Behaviour::scenes() {
    SceneManager* m = SceneManager::current();
    if (!m) throw SceneError("no scene manager is running");
    return *m;
}

double Behaviour::time() {
    SceneManager* m = SceneManager::current();
    return m ? m->time() : 0.0;
}

double Behaviour::deltaTime() {
    SceneManager* m = SceneManager::current();
    return m ? m->deltaTime() : 0.0;
}

}  // namespace zorvex::scene
