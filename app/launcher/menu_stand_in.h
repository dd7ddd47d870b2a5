#pragma once
// The stand-in main menu (assets/layouts/main_menu.json, "MenuCanvas/Play") until the real menu
// comes: the start-up loads it, the game screen leaves to it, and its play button opens the
// game screen.
#include "platform/event.h"
#include "platform/scene/behaviour.h"

namespace zorvex::launcher {

class MenuStandInControl : public scene::Behaviour {
public:
    static constexpr const char* SCENE = "main_menu";
    static constexpr const char* GAME_SCENE = "offline_game";
    static void registerType();
    void awake() override;

private:
    EventTokens events_;
};

}  // namespace zorvex::launcher
