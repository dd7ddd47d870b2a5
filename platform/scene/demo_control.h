#pragma once
// The controller of the demo layout (assets/layouts/demo.json): a showcase of every widget,
// used by the scene tests, the layout viewer and the frame-cost benchmark.
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::scene {

class DemoControl : public Behaviour {
public:
    static constexpr int kRows = 8;

    void awake() override;
    void start() override;

    // Registers "DemoControl" in the component registry.
    static void registerType();

private:
    void addRow(int rank, const std::string& name, int score);
    Text* title_ = nullptr;
    Text* body_ = nullptr;
    Text* soundLabel_ = nullptr;
    InputField* name_ = nullptr;
    Node* rowTemplate_ = nullptr;
    int challenges_ = 0;
    EventTokens events_;
};

}  // namespace zorvex::scene
