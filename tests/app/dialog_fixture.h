#pragma once
// A headless game with the dialog service: simulated clock, engine, scene manager driven by
// the automation API, in-memory preferences, a recording sound device, and the real layout of
// the dialog window read from the assets folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/dialogs/dialog_registry.h"
#include "app/dialogs/popup_window_control.h"
#include "app/dialogs/tutorial_flag.h"
#include "app/sound/sound_manager.h"
#include "app/sound/sound_synth.h"
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/memory_preferences.h"
#include "platform/scene/automation.h"
#include "platform/scene/layout_file.h"
#include "platform/scene/pictures.h"
#include "platform/scene/scene_manager.h"
#include "platform/sim/audio/recording_audio.h"
#include "platform/sim/headless_ui.h"

namespace zorvex::dialog_test {

inline const std::string kWindow = "PopupCanvas";
inline const std::string kPanel = "PopupCanvas/PopupWindow/window";

// The assets of the repository, set before anything reads them.
struct RepositoryAssets {
    RepositoryAssets() { scene::Resources::setRoot(std::string(ZORVEX_SOURCE_DIR) + "/assets"); }
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Preferences::install(std::make_unique<MemoryPreferences>());
        setSoundRecipesFile(std::string(ZORVEX_SOURCE_DIR) + "/assets/sounds/sounds.json");
        sound = std::make_unique<SoundManager>(device);
        ASSERT_TRUE(sound->start());
        device.clearPlayed();
        scenes.createScene("main_menu");
        TutorialFlag::SetStub(false);
        PopupWindowControl::stars = 0;
        PopupWindowControl::DisableEscapeEvent = false;
        PopupUndoAnimation::count = 0;
    }
    void TearDown() override {
        sound.reset();
        TutorialFlag::Install({});
    }

    // Starts the service and lets its scene load.
    void openService() {
        PopupWindowControl::instance();
        ASSERT_TRUE(ui.waitUntil([] { return PopupWindow::instance != nullptr; }, 1.0));
    }

    // Lets the window finish scaling in, as a player's eye would before aiming at a button.
    void settle() { ui.advance(0.3); }

    PopupWindow& persistent() { return *PopupWindow::instance; }
    // Path of a part of a window's panel: "Buttons/Bottom/Button1" of the persistent one or
    // of a copy.
    static std::string part(const PopupWindow& w, const std::string& path) { return w.node().path() + "/PopupWindow/window/" + path; }
    std::string button1(const PopupWindow& w) const { return part(w, "Buttons/Bottom/Button1"); }

    int clicks() const {
        int n = 0;
        for (const PlayedSound& p : device.played())
            if (p.asset == "click") ++n;
        return n;
    }

    RepositoryAssets assets;
    SimClock clock;
    Engine engine{clock};
    sim::HeadlessUi headless{engine};
    scene::SceneManager& scenes = headless.scenes();
    scene::Automation& ui = headless.automation();
    RecordingAudioDevice device{clock};
    std::unique_ptr<SoundManager> sound;
};

}  // namespace zorvex::dialog_test
