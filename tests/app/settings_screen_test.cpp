// The settings screen from its prefab and the help dialog, driven headless as a player would:
// the switches land in the preferences the board reads, the screen closes by button and back
// key, log-out clears the device, and each help page opens its address.
#include "app/dialogs/dialog_effects.h"
#include "app/settings/preference_keys.h"
#include "app/settings_screen/help_control.h"
#include "app/settings_screen/settings_control.h"
#include "app/settings_screen/tutorial_hooks.h"
#include "game/session/game.h"
#include "net/connection/recording_effects.h"
#include "platform/in_app_browser.h"
#include "platform/sim/browser/headless_browser.h"
#include "tests/app/dialog_fixture.h"

namespace zorvex::dialog_test {
namespace {

const std::string kFrame = "Screen/SettingsCanvas/Frame";

class SettingsScreenTest : public DialogTest {
protected:
    void SetUp() override {
        // The base fixture goes first here and last in TearDown, so its scenes and services are
        // there for all the steps in between.
        DialogTest::SetUp();
        RegisterDialogControllers();
        RegisterSettingsControllers();
        Game::ResetState();
        Game::settings().version = "1.2.3";
        // Ends in a slash because the help pages append their file name directly to it.
        Game::settings().server = "http://127.0.0.1:8033/";
        ConnectionEffects::install(effects);
        previousBrowser = InAppBrowser::install(browser);
        screen = &scenes.activeScene().createRoot("Screen");
    }
    void TearDown() override {
        InAppBrowser::install(previousBrowser);
        InstallDialogEffects();  // the dialog service's, as the app has it from its start
        // A test may leave a hook that captures its local variables by reference. Clearing it
        // keeps a later test from calling into a stack frame that is gone.
        TutorialHooks::InstallHintsStepReached({});
        Game::ResetState();
        DialogTest::TearDown();
    }
    // Opens the screen under the shared root and lets one frame pass, so the tests can look at and
    // tap a screen that has been through a frame. The close action is optional.
    SettingsControl& open(std::function<void()> close = {}) {
        SettingsControl* s = SettingsControl::Open(*screen, std::move(close));
        EXPECT_NE(s, nullptr);
        ui.frame();
        return *s;
    }
    bool on(const std::string& toggle) { return ui.find(kFrame + "/" + toggle).getComponent<scene::Toggle>()->isOn(); }

    scene::Node* screen = nullptr;
    std::shared_ptr<RecordingEffects> effects = std::make_shared<RecordingEffects>();
    std::shared_ptr<sim::HeadlessBrowser> browser = std::make_shared<sim::HeadlessBrowser>(engine);
    std::shared_ptr<InAppBrowser> previousBrowser;
};

TEST_F(SettingsScreenTest, TheSwitchesStartFromThePreferencesAndSaveWhatIsTapped) {
    Preferences& prefs = Preferences::current();
    // The preferences are written before open, since the switches take their starting positions
    // from them.
    prefs.setInt(prefs::SOUND, 0);
    prefs::writeHighlighting(prefs, true);
    // The first value is hints on or off, the second simple hints; the two switches below show
    // them in this order.
    prefs::writeHints(prefs, {true, false});
    open();
    EXPECT_FALSE(on("Sound"));
    EXPECT_TRUE(on("Highlights"));
    EXPECT_TRUE(on("Suggestions"));
    EXPECT_FALSE(on("Suggestions/SimpleSuggestions"));
    EXPECT_EQ(ui.text(kFrame + "/Version"), "v1.2.3");
    EXPECT_FALSE(ui.isActive("Screen/SettingsCanvas/Background")) << "over a screen, no backdrop of its own";
    int changes = 0;
    auto token = SettingsControl::SettingsChanged.subscribe([&] { ++changes; });

    ASSERT_TRUE(ui.tap(kFrame + "/Sound")) << ui.lastError();
    // The stored value is read right after the tap: a change is saved at once, not when the screen
    // closes.
    EXPECT_EQ(prefs.getInt(prefs::SOUND), 1);
    EXPECT_EQ(clicks(), 1) << "the switch clicks once it is on";
    ASSERT_TRUE(ui.tap(kFrame + "/Highlights"));
    EXPECT_FALSE(prefs::readHighlighting(prefs));
    ASSERT_TRUE(ui.tap(kFrame + "/Suggestions/SimpleSuggestions"));
    EXPECT_EQ(prefs::readHints(prefs), (prefs::HintSetting{true, true}));
    // Hints off: stored, and the simple switch is locked until they are on again.
    ASSERT_TRUE(ui.tap(kFrame + "/Suggestions"));
    // Turning hints off keeps the second value, so the player's choice of simple hints returns
    // with them.
    EXPECT_EQ(prefs::readHints(prefs), (prefs::HintSetting{false, true}));
    EXPECT_FALSE(ui.isInteractable(kFrame + "/Suggestions/SimpleSuggestions"));
    EXPECT_GE(changes, 3);
}

TEST_F(SettingsScreenTest, CloseAndBackKeyHideTheScreenAndReopeningFollowsTheBoard) {
    int closed = 0;
    open([&] { ++closed; });
    ASSERT_TRUE(ui.tap(kFrame + "/Close"));
    // Hidden within the tap itself, with no frame in between, and the close action has already run
    // once.
    EXPECT_FALSE(SettingsControl::IsVisible());
    EXPECT_EQ(closed, 1);

    // The board changed its hint setting meanwhile: the reopened screen shows it.
    prefs::writeHints(Preferences::current(), {true, true});
    // The screen object is reused but its switches are read anew and its close action is replaced.
    // If both actions were kept, the second closing would bring the count to 3 instead of 2.
    open([&] { ++closed; });
    EXPECT_TRUE(SettingsControl::IsVisible());
    EXPECT_TRUE(on("Suggestions"));
    EXPECT_TRUE(on("Suggestions/SimpleSuggestions"));
    EXPECT_EQ(screen->childCount(), 1u) << "made once";
    ui.pressBack();
    ui.frame();
    EXPECT_FALSE(SettingsControl::IsVisible());
    EXPECT_EQ(closed, 2);
}

TEST_F(SettingsScreenTest, TheHintSwitchesStayLockedUntilTheTutorialReachesThem) {
    bool reached = false;
    TutorialFlag::SetStub(true);
    // The hook is asked when the screen opens, and it reads the local variable by reference, so
    // the test can change the answer between two openings.
    TutorialHooks::InstallHintsStepReached([&] { return reached; });
    open();
    EXPECT_TRUE(ui.isActive(kFrame + "/Overlay"));
    // The overlay lies above the switch and receives the hit in its place, so the switch is locked
    // without being changed itself.
    EXPECT_EQ(ui.hitAt(kFrame + "/Suggestions"), kFrame + "/Overlay");
    // Hidden directly rather than through Close, so that the next open has to show the screen
    // again and ask the hook anew.
    ui.find("Screen/SettingsCanvas").setActive(false);
    reached = true;
    open();
    EXPECT_FALSE(ui.isActive(kFrame + "/Overlay"));
}

TEST_F(SettingsScreenTest, LogOutStopsRequestsClearsTheDeviceAndGoesToTheStart) {
    Game::settings().userKey = "0123456789abcdef0123456789abcdef";
    Game::userID = 55;
    // The key is held both in the running settings and in the preferences. Log-out must clear
    // both: one left in the preferences would still be there at the next start.
    Preferences::current().setString(prefs::USER_KEY, Game::settings().userKey);
    open();
    ASSERT_TRUE(ui.tap(kFrame + "/Logout"));
    EXPECT_FALSE(Preferences::current().hasKey(prefs::USER_KEY));
    EXPECT_TRUE(Game::settings().userKey.empty());
    EXPECT_EQ(Game::userID, 0);
    // The effects are a recorder, so the move to the splash scene is noted and can be compared.
    EXPECT_EQ(effects->scenes, std::vector<std::string>{"splash"});
}

TEST_F(SettingsScreenTest, EachHelpPageOpensItsAddressAndReplayClearsTheTutorial) {
    openService();
    Preferences::current().setInt(prefs::TUTORIAL, 1);
    int closed = 0;
    // The null entry is the replay button, which opens no page. The buttons are numbered from 1,
    // so index 2 is Button3.
    const char* pages[] = {"game-rules.php", "help.php", nullptr, "terms.php", "faqs.php"};
    for (int i = 0; i < 5; ++i) {
        HelpControl::ShowGameHelp([&] { ++closed; });
        settle();
        ASSERT_TRUE(ui.tap(kPanel + "/Content/Frame/Buttons/[Button" + std::to_string(i + 1) + "]")) << ui.lastError();
        EXPECT_FALSE(PopupWindow::IsVisible()) << "closed before the action";
        // The action follows the closing after a short delay, so time has to pass before its
        // result is visible.
        ui.advance(0.15);
        if (pages[i]) {
            ASSERT_FALSE(browser->opened().empty());
            EXPECT_EQ(browser->opened().back(), std::string("http://127.0.0.1:8033/") + pages[i]);
        } else {
            EXPECT_FALSE(Preferences::current().hasKey(prefs::TUTORIAL));
            ASSERT_TRUE(ui.waitUntil([] { return PopupWindow::IsVisible(); }, 1.0));
            EXPECT_EQ(ui.text(kPanel + "/Content/Frame/Message/Text"), HelpControl::kReplayMessage);
            settle();
            // Replay answers with a popup of its own, which must be closed before the next round
            // opens the help dialog again.
            ASSERT_TRUE(ui.tap(kPanel + "/Buttons/Bottom/Button1"));
        }
    }
    // Five buttons, four addresses: replay opened nothing in the browser.
    EXPECT_EQ(browser->opened().size(), 4u);
    HelpControl::ShowGameHelp([&] { ++closed; });
    settle();
    ASSERT_TRUE(ui.tap(kPanel + "/Buttons/Bottom/Button1"));
    // Six help dialogs were given this action. Five were left through a page button and one
    // through Close, and only the last one counts.
    EXPECT_EQ(closed, 1) << "only Close runs the close action";
}

TEST_F(SettingsScreenTest, AToggleControlShowsItsGraphicsByTheSwitch) {
    // Each visibleOnChange entry pairs a target node with the switch position in which it is
    // shown, so two entries with opposite values make a pair that swaps.
    const char* layout = R"({"root": {"name": "Row", "components": [{"type": "ToggleControl", "toggle": "Switch",
        "visibleOnChange": [{"target": "On", "whenIsOn": true}, {"target": "Off", "whenIsOn": false}]}],
      "children": [
        {"name": "Switch", "components": [{"type": "Image"}, {"type": "Toggle", "isOn": true}]},
        {"name": "On", "rect": {"pos": [300, 0]}, "components": [{"type": "Image"}]},
        {"name": "Off", "components": [{"type": "Text", "text": "off"}]}]}})";
    screen->addChild(scene::parsePrefab(layout, "toggle-test"));
    ui.frame();
    // Reads the enabled flag of the node's image or, without one, of its text: the control
    // switches the graphic and not the node.
    auto shown = [&](const char* n) {
        scene::Node& node = ui.find(std::string("Screen/Row/") + n);
        if (auto* i = node.getComponent<scene::Image>()) return i->enabled();
        return node.getComponent<scene::Text>()->enabled();
    };
    // Checked before any tap: the graphics match the switch's starting position, not just its
    // later changes.
    EXPECT_TRUE(shown("On"));
    EXPECT_FALSE(shown("Off"));
    ASSERT_TRUE(ui.tap("Screen/Row/Switch"));
    EXPECT_FALSE(shown("On"));
    EXPECT_TRUE(shown("Off"));
}

}  // namespace
}  // namespace zorvex::dialog_test
