#pragma once
// The wide layout of a desktop monitor: a window wider than tall shows the main menu and the
// game board side by side, as two portrait screens in the middle of the screen, on a backdrop
// with the player's portrait and the help and settings buttons at the sides. The scene
// "desktop" loads both screens beside itself and places them once the menu is there; a fade
// hides the moment they appear. While the tutorial runs, an overlay dims the sides.
//
// Children of the controller's canvas: "Backdrop" (the base colour), "TutorialOverlay",
// "Portrait" (the player), "Buttons/Profile", "Buttons/Help", "Buttons/Settings"; the fade is the
// root "DesktopFade" with its image.
#include <array>
#include <string>

#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex {
class PortraitControl;
}

namespace zorvex::home {

class Desktop : public scene::Behaviour {
public:
    static Desktop* instance;
    static constexpr const char* SCENE = "desktop";
    static constexpr const char* MENU_SCENE = "main_menu";
    static constexpr const char* GAME_SCENE = "offline_game";
    // Where the two screens go, as fractions of the screen (x, y, width, height).
    static constexpr scene::Rect MENU_VIEWPORT{0.145f, 0, 0.345f, 1};
    static constexpr scene::Rect GAME_VIEWPORT{0.502f, 0, 0.35f, 1};

    static constexpr scene::BoundChild kBackdrop{"Backdrop", "Image"};
    static constexpr scene::BoundChild kTutorialOverlay{"TutorialOverlay"};
    static constexpr scene::BoundChild kPortrait{"Portrait", "PortraitControl"};
    static constexpr scene::BoundChild kProfile{"Buttons/Profile", "Button"};
    static constexpr scene::BoundChild kHelp{"Buttons/Help", "Button"};
    static constexpr scene::BoundChild kSettings{"Buttons/Settings", "Button"};
    static constexpr std::array kBoundChildren{kBackdrop, kTutorialOverlay, kPortrait, kProfile, kHelp, kSettings};

    // The window is wider than tall: the game goes into the wide layout.
    static bool Wanted();
    // The scene to load for `scene`: the game screen becomes the wide layout when wanted.
    static std::string SceneFor(const std::string& scene);
    static scene::Node* SettingButton();
    // Both screens are placed side by side.
    static bool Placed() { return instance && instance->placed_; }

    scene::Color tutorialBaseColor{0.05f, 0.12f, 0.26f, 1};
    scene::Color origColor;

    static void registerType();

    void configure(const json& values) override;
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    void OnProfileButton();
    void OnHelpButton();
    void OnSettingsButton();

private:
    Routine place();
    void followWindow();
    scene::Image* baseCamera_ = nullptr;
    scene::Node* tutorialOverlay_ = nullptr;
    scene::Node* fadeOverlay_ = nullptr;
    scene::Node* settingButton_ = nullptr;
    scene::Node* profileButton_ = nullptr;
    PortraitControl* portraitControl_ = nullptr;
    float screenWidth_ = 0;
    bool placed_ = false;
    EventTokens events_;
};

}  // namespace zorvex::home
