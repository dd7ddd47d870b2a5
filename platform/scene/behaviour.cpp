/*
 * Connects controllers to the running scene manager and resolves the children they bind; scenes()
 * throws when no manager is running, while the two clock reads settle for zero.
 */
#include "platform/scene/behaviour.h"

#include "platform/scene/scene_manager.h"

namespace zorvex::scene {

SceneManager& Behaviour::scenes() {
    SceneManager* m = SceneManager::current();
    if (!m) throw SceneError("no scene manager is running");
    return *m;
}

Node* Behaviour::bindChild(const BoundChild& child) {
    // find() returns a reference, so past this line n can be null only for an optional child.
    Node* n = child.optional ? node().findOptional(child.path) : &node().find(child.path);
    if (n && !child.component.empty() && !n->getComponentByName(child.component))
        throw SceneError(std::string(typeName()) + " on '" + node().path() + "': child '" + std::string(child.path) + "' has no " +
                         std::string(child.component));
    return n;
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
