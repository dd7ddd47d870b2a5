/*
 * Runs the wide layout: it loads the menu and the board as additive scenes and gives their
 * canvases a viewport each. awake() makes the fade opaque and sets the screen width before asking
 * for the scenes; start() then launches place(), which waits for both, positions them and lifts
 * the fade. update() keeps the width in step with the window and tints the backdrop during the
 * tutorial. Other code reaches the layout through the static instance, which is null while no
 * desktop exists.
 */
#include "home/desktop/desktop.h"

#include <algorithm>

#include "app/dialogs/tutorial_flag.h"
#include "app/settings_screen/help_control.h"
#include "app/settings_screen/settings_control.h"
#include "app/sound/sound_manager.h"
#include "app/widgets/portrait_control.h"
#include "game/session/game.h"
#include "home/menu/home_screen_control.h"
#include "home/profile/profile_screen_control.h"
#include "platform/log.h"
#include "platform/scene/layout_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/window_shape.h"

namespace zorvex::home {

using scene::Node;

Desktop* Desktop::instance = nullptr;

void Desktop::registerType() { scene::ComponentRegistry::addController<Desktop>("Desktop"); }

bool Desktop::Wanted() { return WindowShape::current().wide(); }

// Only the game scene is ever swapped; other names come back unchanged, and so does the game scene
// in a window that is not wide.
std::string Desktop::SceneFor(const std::string& scene) { return scene == GAME_SCENE && Wanted() ? SCENE : scene; }

Node* Desktop::SettingButton() { return instance ? instance->settingButton_ : nullptr; }

void Desktop::configure(const json& values) {
    if (values.has("tutorialBaseColor")) {
        json c = values.getArray("tutorialBaseColor");
        // A list with fewer than three numbers leaves the default colour in place. Alpha is fixed
        // at 1.
        if (c.length() >= 3)
            tutorialBaseColor = {static_cast<float>(c.value(0).number_value()), static_cast<float>(c.value(1).number_value()),
                                 static_cast<float>(c.value(2).number_value()), 1};
    }
}

void Desktop::awake() {
    instance = this;
    baseCamera_ = bindChild(kBackdrop)->getComponent<scene::Image>();
    tutorialOverlay_ = bindChild(kTutorialOverlay);
    portraitControl_ = bindChild(kPortrait)->getComponent<PortraitControl>();
    settingButton_ = bindChild(kSettings);
    profileButton_ = bindChild(kProfile);
    events_ += profileButton_->getComponent<scene::Button>()->onClick.subscribe([this] { OnProfileButton(); });
    events_ += bindChild(kHelp)->getComponent<scene::Button>()->onClick.subscribe([this] { OnHelpButton(); });
    events_ += settingButton_->getComponent<scene::Button>()->onClick.subscribe([this] { OnSettingsButton(); });
    // The fade starts opaque: the two screens appear behind it.
    if (scene::SceneManager* scenes = scene::SceneManager::current()) {
        // The fade is looked up in the scene because it is not a child of this controller. If it
        // is not found, the pointer stays null and place() skips the fading.
        if (scene::Scene* own = scenes->findScene(SCENE)) fadeOverlay_ = own->find("DesktopFade");
    }
    if (fadeOverlay_) {
        fadeOverlay_->setActive(true);
        if (auto* i = fadeOverlay_->getComponent<scene::Image>()) i->color.a = 1;
    }
    // Remembered before update() can tint the backdrop, as this is the colour it returns to after
    // the tutorial.
    origColor = baseCamera_->color;
    followWindow();
    if (scene::SceneManager* scenes = scene::SceneManager::current()) {
        // Additive loading keeps this scene alive beside the two new ones.
        scenes->loadScene(MENU_SCENE, scene::LoadMode::Additive);
        scenes->loadScene(GAME_SCENE, scene::LoadMode::Additive);
    }
}

void Desktop::start() {
    if (portraitControl_) portraitControl_->Set(std::nullopt, Game::userPortrait().empty() ? std::nullopt : std::optional(Game::userPortrait()),
                                                Game::username(), std::nullopt, std::nullopt, false, 1, 1.04f);
    startRoutine(place());
}

void Desktop::onDestroy() {
    events_.clear();
    // The width is a global setting, so the reference value is put back for whatever scene comes
    // next.
    scene::setScreenWidth(scene::kReferenceWidth);
    if (instance == this) instance = nullptr;
}

void Desktop::followWindow() {
    // The screen takes the window's shape (1920 high, as wide as the window makes it).
    const WindowShape& w = WindowShape::current();
    // A 1920 by 1080 window gives 1920 * 1920 / 1080, about 3413 units. A height of zero would
    // divide by zero, so the reference width stands in.
    const float width = w.height() > 0 ? scene::kReferenceHeight * static_cast<float>(w.width()) / static_cast<float>(w.height())
                                       : scene::kReferenceWidth;
    // Called each frame, but the screen is told only when the width has changed.
    if (width != screenWidth_) {
        screenWidth_ = width;
        scene::setScreenWidth(width);
    }
}

// Waits until both scenes are live, then places them and fades in. Without a scene manager live()
// stays false and the wait goes on, so the code after the loop can use scenes and the found scenes
// without a null check.
Routine Desktop::place() {
    scene::SceneManager* scenes = scene::SceneManager::current();
    auto live = [scenes](const char* name) {
        scene::Scene* s = scenes ? scenes->findScene(name) : nullptr;
        return s && s->live();
    };
    while (!live(MENU_SCENE) || !live(GAME_SCENE)) co_await nextFrame();
    auto setViewport = [scenes](const char* name, scene::Rect viewport) {
        for (const auto& root : scenes->findScene(name)->roots())
            if (auto* c = root->getComponent<scene::Canvas>()) c->viewport = viewport;
    };
    setViewport(MENU_SCENE, MENU_VIEWPORT);
    setViewport(GAME_SCENE, GAME_VIEWPORT);
    HomeScreenControl::HidePlayButton();
    // Set before the fade begins, so Placed() is already true while the overlay is still lifting.
    placed_ = true;
    Log::log("desktop: the menu and the board side by side");
    // The fade lifts over a second and goes.
    const double begin = time();
    while (fadeOverlay_) {
        const double t = time() - begin;
        // Alpha is 1 - t, so 0.25 s in it is 0.75. At 0.95 s the last faint remainder is cut off,
        // and clearing the pointer marks the fade as finished.
        if (t >= 0.95) {
            fadeOverlay_->setActive(false);
            fadeOverlay_ = nullptr;
            break;
        }
        if (auto* i = fadeOverlay_->getComponent<scene::Image>()) i->color.a = static_cast<float>(std::max(0.0, 1 - t));
        co_await nextFrame();
    }
}

void Desktop::update() {
    followWindow();
    // The profile button only where the menu has its profile screen.
    profileButton_->setActive(ProfileScreenControl::instance != nullptr);
    const bool tutorial = TutorialFlag::IsActive();
    tutorialOverlay_->setActive(tutorial);
    baseCamera_->color = tutorial ? tutorialBaseColor : origColor;
}

void Desktop::OnProfileButton() {
    // The click, the profile screen shown and the home page hidden: as the menu's own button.
    ProfileScreenControl::OpenFromHome();
}

void Desktop::OnHelpButton() {
    SoundManager::PlayClick();
    HelpControl::ShowGameHelp(nullptr);
}

void Desktop::OnSettingsButton() {
    SoundManager::PlayClick();
    scene::SceneManager* scenes = scene::SceneManager::current();
    scene::Scene* game = scenes ? scenes->findScene(GAME_SCENE) : nullptr;
    // Settings open on the board's canvas, so until that scene and its root exist a click gives
    // only the sound.
    Node* canvas = game ? game->findRoot("GameCanvas") : nullptr;
    if (canvas) SettingsControl::Open(*canvas);
}

}  // namespace zorvex::home
