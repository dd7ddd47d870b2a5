#pragma once
// The game screen's header: the title ("Title" with "Label1" and "Label2"; its parent plays the
// zone-reached banner), the banner's message ("Message"), the home button ("HomeButton") and
// the settings button ("SettingsButton" with its "Outline").
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::board {

class HeaderControl : public scene::Behaviour {
public:
    static HeaderControl* instance;
    static void ShowHeaderTitle(bool show);
    static void StopHeaderAnimation();
    static void DisableSettingsEffect();
    // The tutorial raises the settings button; its outline pulses while it does.
    static inline bool settingsRaised = false;

    int currentMode = 0;
    int currentLevel = 0;

    void awake() override;
    void update() override;
    void onDestroy() override;
    void OnHomeButton();

private:
    void onScoreChange();
    void playBanner();
    scene::Node* title_ = nullptr;
    scene::Text* label1_ = nullptr;
    scene::Text* label2_ = nullptr;
    scene::Text* message_ = nullptr;
    scene::Node* settingsOutline_ = nullptr;
    float banner_ = -1;  // seconds into the banner, -1 when stopped
    bool quitQueued_ = false;
    EventTokens events_;
};

}  // namespace zorvex::board
