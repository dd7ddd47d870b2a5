#pragma once
// The game screen's scene controller: the way back to the main menu, with the user record
// fetched afresh (up to three tries), and the two layout helpers that fit the screen.
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::board {

class GameplaySceneControl : public scene::Behaviour {
public:
    static constexpr const char* SCENE = "offline_game";
    static constexpr const char* MAIN_MENU = "main_menu";
    static GameplaySceneControl* instance;
    static void BackToMainMenu();

    void awake() override;
    void onDestroy() override;

private:
    void fetchAndLeave();
    scene::Node* gameplay_ = nullptr;
    scene::Node* loader_ = nullptr;
    int failures_ = 0;
};

// Height = the canvas height + its own vertical position - bottomSpace, every frame.
class ContentScaler : public scene::Behaviour {
public:
    float bottomSpace = 0;
    void configure(const json& values) override;
    void update() override;
};

// Height = bottomSpace + 132, every frame.
class HeaderScaler : public scene::Behaviour {
public:
    float bottomSpace = 0;
    void configure(const json& values) override;
    void update() override;
};

}  // namespace zorvex::board
