#pragma once
// The settings screen (prefab "Prefabs/SettingsCanvas"): the sound, highlight and hint
// switches, the version, the close and log-out buttons. The switches edit the preferences the
// board reads (sound, "highlighting_on", "suggestions"); SettingsChanged tells a running board.
//
// The screens that open settings use Open(): it makes the prefab once (with solidBackground
// false, so its own backdrop stays off over a screen) and afterwards only activates it.
//
// SettingsScreenControl is the small holder of a settings screen placed in a scene; ToggleControl
// shows or hides graphics with a switch.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex {

class SettingsControl : public scene::Behaviour {
public:
    static constexpr scene::BoundChild kSound{"Frame/Sound", "Toggle"};
    static constexpr scene::BoundChild kHighlights{"Frame/Highlights", "Toggle"};
    static constexpr scene::BoundChild kSuggestions{"Frame/Suggestions", "Toggle"};
    static constexpr scene::BoundChild kSimpleSuggestions{"Frame/Suggestions/SimpleSuggestions", "Toggle"};
    static constexpr scene::BoundChild kOverlay{"Frame/Overlay"};
    static constexpr scene::BoundChild kVersion{"Frame/Version", "Text"};
    static constexpr scene::BoundChild kClose{"Frame/Close", "Button"};
    static constexpr scene::BoundChild kLogout{"Frame/Logout", "Button"};
    static constexpr scene::BoundChild kBaseImage{"Background", "Image", true};
    static constexpr std::array kBoundChildren{kSound,   kHighlights, kSuggestions, kSimpleSuggestions, kOverlay,
                                               kVersion, kClose,      kLogout,      kBaseImage};
    static constexpr const char* kPrefab = "Prefabs/SettingsCanvas";

    static void registerType();

    static inline bool solidBackground = true;
    static inline SettingsControl* instance = nullptr;
    // Raised after a switch changed a board setting (highlights or hints).
    static inline Event<> SettingsChanged;

    // A settings screen exists and its root is active.
    static bool IsVisible();
    // Makes the prefab under `parent` once (solid background off) or activates the one made
    // before, with `closeAction` as its close callback; returns it (nullptr when the prefab is
    // missing).
    static SettingsControl* Open(scene::Node& parent, std::function<void()> closeAction = {});

    void Init(std::function<void()> closeAction) { closeCallback = std::move(closeAction); }
    void Close();
    void saveSettings();
    void suggestionChanged(bool value);
    void OnLogoutButton();
    // Stops every request, deletes every stored value and goes to the start scene.
    static void LogOut();
    static bool toBool(std::string_view val);

    void awake() override;
    void onEnable() override;
    void update() override;
    void onDestroy() override;

    scene::Toggle* soundToggle = nullptr;
    scene::Toggle* suggestionsToggle = nullptr;
    scene::Toggle* simplesuggestionsToggle = nullptr;
    scene::Toggle* highlightsToggle = nullptr;
    scene::Node* suggestionOverlay = nullptr;
    scene::Node* baseImage = nullptr;
    scene::Text* versionLabel = nullptr;
    std::function<void()> closeCallback;
    bool initialized = false;

private:
    void refreshSimple();
    EventTokens events_;
};

class SettingsScreenControl : public scene::Behaviour {
public:
    static constexpr scene::BoundChild kVersion{"Version", "Text"};
    static constexpr std::array kBoundChildren{kVersion};
    static void registerType();

    static inline SettingsScreenControl* instance = nullptr;
    static void Show();
    static void Hide();

    void awake() override;
    void onDestroy() override;
};

// Shows or hides graphics with a switch. Layout values: "toggle" (the switch's path below the
// control's node; default its own node) and "visibleOnChange": [{"target": path, "whenIsOn":
// bool}, ...]; without entries, the switch's own picture shows while it is off.
class ToggleControl : public scene::Behaviour {
public:
    static void registerType();

    struct ToggleStateChange {
        std::string target;  // a graphic's node, by path below the control's node
        bool whenIsOn = false;
    };
    std::vector<ToggleStateChange> visibleOnChange;
    std::string togglePath;
    scene::Toggle* toggle = nullptr;

    void configure(const json& values) override;
    void awake() override;
    void start() override;
    void apply(bool isOn);

private:
    EventToken changed_;
};

}  // namespace zorvex

namespace zorvex {
// Registers the settings screen's controllers (once).
void RegisterSettingsControllers();
}  // namespace zorvex
