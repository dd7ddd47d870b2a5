#pragma once
// Scaffolding placed in a scene so that it runs on its own (a stand-in backdrop, a test
// camera): when the scene is loaded beside another one, the object destroys itself.
#include "platform/scene/behaviour.h"

namespace zorvex {

class DisposableSceneObjects : public scene::Behaviour {
public:
    static void registerType();
    void awake() override;
};

}  // namespace zorvex
