#pragma once
// The bar at the top of the menu ("Prefabs/TopPanel", which also holds the profile screen and
// the overlay for full-screen windows; the top-players strip is "Prefabs/TopPlayers"): the player's portrait, coins
// and undo count, and the profile, settings, help, undo and exit buttons. The back key on the
// home page asks whether to exit. Reaching the menu gives failed portraits a fresh start.
//
// Parts: "Bar/Portrait" (a PortraitControl, also the profile button), "Bar/Coins/Count",
// "Bar/Undos/Label", "Bar/Undos/Count" (the undo count's label under it), and the buttons
// "Bar/Settings", "Bar/Help", "Bar/Undos", "Bar/Exit"; "Overlay" (hidden while empty).
#include <array>
#include <memory>
#include <string>

#include "app/widgets/portrait_control.h"
#include "platform/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex {
class SettingsControl;
}

namespace zorvex::home {

class ProfileScreenControl;
class MenuLinks;

class TopPanelControl : public scene::Behaviour {
public:
    static constexpr const char* kPrefab = "Prefabs/TopPanel";
    static constexpr scene::BoundChild kPortrait{"Bar/Portrait", "PortraitControl"};
    static constexpr scene::BoundChild kCoins{"Bar/Coins/Count"};
    static constexpr scene::BoundChild kUndoLabel{"Bar/Undos/Label", "Text"};
    static constexpr scene::BoundChild kUndoCount{"Bar/Undos/Count"};
    static constexpr scene::BoundChild kUndos{"Bar/Undos", "Button"};
    static constexpr scene::BoundChild kSettings{"Bar/Settings", "Button"};
    static constexpr scene::BoundChild kHelp{"Bar/Help", "Button"};
    static constexpr scene::BoundChild kExit{"Bar/Exit", "Button"};
    static constexpr scene::BoundChild kOverlay{"Overlay"};
    static constexpr std::array kBoundChildren{kPortrait, kCoins, kUndoLabel, kUndoCount, kUndos,
                                               kSettings, kHelp,  kExit,      kOverlay};
    static constexpr const char* READ_CONTACTS = "android.permission.READ_CONTACTS";
    static constexpr const char* kExitTitle = "Exit";
    static constexpr const char* kExitQuestion = "Are you sure you\nwant to exit?";
    static void registerType();

    static inline TopPanelControl* instance = nullptr;
    // What the exit question's first button does after its log line and click (default: the
    // engine stops, so the application ends).
    static inline std::function<void()> quitApplication;

    scene::Node* overlayTrans = nullptr;
    PortraitControl* portrait = nullptr;
    scene::Text* coinsLabel = nullptr;
    scene::Text* undoLabel = nullptr;
    scene::Text* undoValueLabel = nullptr;
    SettingsControl* settings = nullptr;
    bool requested = false;

    static void ShowPurchaseUndoWindow();
    static void ShowSettings();
    static void HideSettings();
    static bool IsSettingVisible();
    // Whether the back key would ask the exit question now (nothing else is open).
    static bool HomeIsFront();

    void OnProfileButton();
    void OnSettingsButton();
    void OnHelpButton();
    void OnUndoButton();
    void OnExitButton();
    void CloseOverlayScreen();

    void awake() override;
    void update() override;
    void lateUpdate() override;
    void onDestroy() override;
    ~TopPanelControl() override;

private:
    void showPortrait();
    void showCoins();
    void showUndos();
    void openSettings();
    Routine exitQuestion();

    EventTokens events_;
    scene::Node::Handle settingsHolder_;
    bool homeWasFront_ = false;
    std::unique_ptr<MenuLinks> links_;  // the menu's hooks, served while the panel exists
    ProfileScreenControl* profileScreen_ = nullptr;
};

}  // namespace zorvex::home
