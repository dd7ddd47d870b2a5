#include "app/utils/disposable_scene_objects.h"

#include "platform/scene/layout_file.h"
#include "platform/scene/scene_manager.h"

namespace zorvex {

void DisposableSceneObjects::registerType() {
    // The check lets several callers register the type without adding it twice.
    if (!scene::ComponentRegistry::has("DisposableSceneObjects"))
        scene::ComponentRegistry::addController<DisposableSceneObjects>("DisposableSceneObjects");
}

void DisposableSceneObjects::awake() {
    scene::SceneManager* scenes = scene::SceneManager::current();
    // Without a scene manager nothing can be counted, so the object stays.
    if (!scenes) return;
    // Loaded scenes, the one that holds objects kept across loads aside.
    int loaded = 0;
    for (scene::Scene* s : scenes->scenes()) {
        if (s != &scenes->dontDestroyOnLoadScene() && s->live()) ++loaded;
    }
    // One live scene leaves the object in place; a second makes the count 2 and removes it.
    if (loaded > 1) node().destroy();
}

}  // namespace zorvex
