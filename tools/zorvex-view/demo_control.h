#pragma once
// The controller of the showcase layout (assets/layouts/demo.json): every widget on one
// screen, for the layout viewer, the scene tests and the frame-cost benchmark. It is no part of
// the game or the engine.
#include <array>

#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::view {

class DemoControl : public scene::Behaviour {
public:
    static constexpr int kRows = 8;

    // The children it binds, by path below its node.
    static constexpr scene::BoundChild kTitle{"Panel/Title", "Text"};
    static constexpr scene::BoundChild kBody{"Panel/Frame/Body", "Text"};
    static constexpr scene::BoundChild kSoundLabel{"Panel/Options/Label", "Text"};
    static constexpr scene::BoundChild kSound{"Panel/Options/Sound", "Toggle"};
    static constexpr scene::BoundChild kName{"Panel/Name", "InputField"};
    static constexpr scene::BoundChild kRow{"Panel/List/Viewport/Content/Row"};  // the template of the rows
    static constexpr scene::BoundChild kPlay{"Panel/Buttons/Play", "Button"};
    static constexpr scene::BoundChild kChallenge{"Panel/Buttons/Challenge", "Button"};
    static constexpr scene::BoundChild kSettings{"Panel/Buttons/Settings", "Button"};
    static constexpr std::array kBoundChildren{kTitle, kBody, kSoundLabel, kSound, kName, kRow, kPlay, kChallenge, kSettings};

    void awake() override;
    void start() override;

    // Registers "DemoControl" in the component registry.
    static void registerType();

private:
    void addRow(int rank, const std::string& name, int score);
    scene::Text* title_ = nullptr;
    scene::Text* body_ = nullptr;
    scene::Text* soundLabel_ = nullptr;
    scene::InputField* name_ = nullptr;
    scene::Node* rowTemplate_ = nullptr;
    int challenges_ = 0;
    EventTokens events_;
};

}  // namespace zorvex::view
