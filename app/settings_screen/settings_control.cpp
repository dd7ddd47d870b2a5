/*
 * Lets the player change the sound, highlight and hint preferences, close the screen or log out,
 * and gives layouts a component that shows or hides graphics with a switch. Open() makes the
 * screen, whose awake() sets the static instance, finds the bound children and loads the switches;
 * after that a switch event writes the preferences, saves them and raises SettingsChanged. Close()
 * only deactivates the screen, so the next Open() reuses it with a new callback. ToggleControl
 * works separately: configure() reads its layout values, awake() finds the switch and start()
 * applies the first state.
 */
#include "app/settings_screen/settings_control.h"

#include "app/dialogs/popup_window.h"
#include "app/settings/preference_keys.h"
#include "app/settings_screen/tutorial_hooks.h"
#include "app/sound/sound_manager.h"
#include "game/session/game.h"
#include "net/connection/connection.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/scene/layout_file.h"
#include "platform/scene/scene_manager.h"

namespace zorvex {

// ---- SettingsControl ------------------------------------------------------------------------

void SettingsControl::registerType() { scene::ComponentRegistry::addController<SettingsControl>("SettingsControl"); }

bool SettingsControl::IsVisible() { return instance && instance->node().root()->activeInHierarchy(); }

SettingsControl* SettingsControl::Open(scene::Node& parent, std::function<void()> closeAction) {
    if (!instance) {
        // awake() reads this flag while the prefab is being made, so it has to be cleared first;
        // cleared later, the backdrop would already be switched on.
        solidBackground = false;
        scene::Node* made = scene::Resources::instantiate(kPrefab, &parent);
        // The instance is set by awake(), not here, so a prefab that is made but carries no
        // SettingsControl ends in the error too.
        if (!made || !instance) {
            Log::error("settings: the settings screen could not be made");
            return nullptr;
        }
    }
    // Runs on reuse as well, so the new closeAction replaces the previous caller's; an empty one
    // leaves Close() with nothing to call.
    instance->Init(std::move(closeAction));
    instance->node().root()->setActive(true);
    instance->node().setActive(true);
    return instance;
}

// Only the word itself counts, in any letter case: "TRUE" gives true, while "1", "yes" and " true"
// give false.
bool SettingsControl::toBool(std::string_view val) {
    std::string lower(val);
    // std::tolower is undefined for negative values, which a plain char can hold, hence the cast
    // to unsigned char.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "true";
}

void SettingsControl::awake() {
    instance = this;
    soundToggle = bindChild(kSound)->getComponent<scene::Toggle>();
    highlightsToggle = bindChild(kHighlights)->getComponent<scene::Toggle>();
    suggestionsToggle = bindChild(kSuggestions)->getComponent<scene::Toggle>();
    simplesuggestionsToggle = bindChild(kSimpleSuggestions)->getComponent<scene::Toggle>();
    suggestionOverlay = bindChild(kOverlay);
    versionLabel = bindChild(kVersion)->getComponent<scene::Text>();
    baseImage = bindChild(kBaseImage);
    // The handlers are in place before the stored values are loaded below, so the loading must use
    // setIsOnWithoutNotify: a notifying change of the sound switch would run saveSettings() and
    // store the highlight switch before it was loaded.
    events_ += soundToggle->onValueChanged.subscribe([this](bool) { saveSettings(); });
    events_ += highlightsToggle->onValueChanged.subscribe([this](bool) { saveSettings(); });
    events_ += suggestionsToggle->onValueChanged.subscribe([this](bool v) { suggestionChanged(v); });
    events_ += simplesuggestionsToggle->onValueChanged.subscribe([this](bool v) { suggestionChanged(v); });
    events_ += bindChild(kClose)->getComponent<scene::Button>()->onClick.subscribe([this] { Close(); });
    events_ += bindChild(kLogout)->getComponent<scene::Button>()->onClick.subscribe([this] { OnLogoutButton(); });

    if (baseImage) baseImage->setActive(solidBackground);
    versionLabel->setText("v" + Game::settings().version);
    const Preferences& prefs = Preferences::current();
    const bool sound = prefs.getInt(prefs::SOUND, prefs::SOUND_DEFAULT) == 1;
    SoundManager::SetTickSoundVolume(sound ? 1.f : 0.f);
    soundToggle->setIsOnWithoutNotify(sound);
    highlightsToggle->setIsOnWithoutNotify(prefs::readHighlighting(prefs));
    const prefs::HintSetting hints = prefs::readHints(prefs);
    suggestionsToggle->setIsOnWithoutNotify(hints.on);
    simplesuggestionsToggle->setIsOnWithoutNotify(hints.simple);
    // Reads the hint switch, so it has to come after that switch was loaded.
    refreshSimple();
    // From here on saveSettings() plays a click; setting this last keeps the set-up silent.
    initialized = true;
}

void SettingsControl::onEnable() {
    // Shown again: the switches follow what the board has now, and the hint setting is stored
    // again through the same path as a change.
    const Preferences& prefs = Preferences::current();
    highlightsToggle->setIsOnWithoutNotify(prefs::readHighlighting(prefs));
    const prefs::HintSetting hints = prefs::readHints(prefs);
    suggestionsToggle->setIsOnWithoutNotify(hints.on);
    simplesuggestionsToggle->setIsOnWithoutNotify(hints.simple);
    // Besides storing the hints, this sets the lock overlay, which awake() leaves alone, and
    // raises SettingsChanged even when no value differs.
    suggestionChanged(hints.on);
}

void SettingsControl::update() {
    scene::SceneManager* scenes = scene::SceneManager::current();
    // While a popup is visible, Back leaves the settings screen open.
    if (scenes && scenes->keyDownThisFrame(scene::Key::Back) && !PopupWindow::IsVisible()) Close();
}

void SettingsControl::onDestroy() {
    // Open() cleared this for its own screen; a later screen made without Open() gets its backdrop
    // again.
    solidBackground = true;
    // A newer screen may have taken over the instance in its awake(); the older one must not clear
    // it.
    if (instance == this) instance = nullptr;
}

// Only whether the simple switch can be used changes. Its value stays, so turning hints off and on
// again brings back the same choice.
void SettingsControl::refreshSimple() { simplesuggestionsToggle->interactable = suggestionsToggle->isOn(); }

// Handles both the sound and the highlight switch, and stores both whichever one moved.
void SettingsControl::saveSettings() {
    Preferences& prefs = Preferences::current();
    const bool sound = soundToggle->isOn();
    // Stored before the click below, because clicks follow the stored preference: switching sound
    // on is heard, switching it off is silent.
    prefs.setInt(prefs::SOUND, sound ? 1 : 0);
    prefs.save();
    SoundManager::SetTickSoundVolume(sound ? 1.f : 0.f);
    if (initialized) SoundManager::PlayClick();
    prefs::writeHighlighting(prefs, highlightsToggle->isOn());
    prefs.save();
    SettingsChanged.raise();
}

void SettingsControl::suggestionChanged(bool value) {
    (void)value;  // both switches are read as they are now
    Preferences& prefs = Preferences::current();
    prefs::writeHints(prefs, {suggestionsToggle->isOn(), simplesuggestionsToggle->isOn()});
    prefs.save();
    // The simple switch's use and the overlay are brought up to date before SettingsChanged, so
    // listeners find the screen in its new state.
    refreshSimple();
    suggestionOverlay->setActive(TutorialHooks::HintSwitchesLocked());
    SettingsChanged.raise();
}

void SettingsControl::Close() {
    SoundManager::PlayClick();
    // The screen is hidden before the callback runs, so the callback already sees IsVisible() as
    // false.
    node().root()->setActive(false);
    if (closeCallback) closeCallback();
}

void SettingsControl::OnLogoutButton() { LogOut(); }

void SettingsControl::LogOut() {
    Connection::StopAll();
    // Played before the stored values are deleted, so the click still follows the player's own
    // sound switch.
    SoundManager::PlayClick();
    Game::DeleteAll();
    ConnectionEffects::current().LoadScene("splash");
}

// ---- SettingsScreenControl ------------------------------------------------------------------

void SettingsScreenControl::registerType() {
    scene::ComponentRegistry::addController<SettingsScreenControl>("SettingsScreenControl");
}

void SettingsScreenControl::awake() {
    instance = this;
    bindChild(kVersion)->getComponent<scene::Text>()->setText("v" + Game::settings().version);
    // The holder hides itself as soon as it is set up; the instance set above is what lets Show()
    // bring it back.
    node().setActive(false);
}

void SettingsScreenControl::onDestroy() {
    if (instance == this) instance = nullptr;
}

void SettingsScreenControl::Show() {
    if (instance) instance->node().setActive(true);
}
void SettingsScreenControl::Hide() {
    if (instance) instance->node().setActive(false);
}

// ---- ToggleControl --------------------------------------------------------------------------

void ToggleControl::registerType() { scene::ComponentRegistry::addController<ToggleControl>("ToggleControl"); }

void ToggleControl::configure(const json& values) {
    scene::LayoutValues v(values, scene::LayoutContext::current());
    v.string("toggle", togglePath);
    json list;
    if (v.array("visibleOnChange", list)) {
        for (std::size_t i = 0; i < list.length(); ++i) {
            const json entry = list.value(i);
            scene::LayoutValues e(entry, v.inner("visibleOnChange"));
            ToggleStateChange change;
            // An entry has to name its target, while "whenIsOn" may be left out and then stays
            // false.
            if (!e.string("target", change.target)) e.fail("target", "missing: the graphic the switch shows or hides");
            e.boolean("whenIsOn", change.whenIsOn);
            e.finish();
            visibleOnChange.push_back(std::move(change));
        }
    }
    v.finish({"type", "enabled"});
}

void ToggleControl::awake() {
    scene::Node* at = togglePath.empty() ? &node() : node().findOptional(togglePath);
    toggle = at ? at->getComponent<scene::Toggle>() : nullptr;
    if (!toggle) {
        Log::error("settings: ToggleControl on " + node().path() + " has no switch at '" + togglePath + "'");
        // The null toggle makes start() do nothing, and without a subscription apply() is not
        // called by a switch either.
        return;
    }
    // No entries: the switch's own picture shows while it is off.
    if (visibleOnChange.empty()) visibleOnChange.push_back({togglePath, false});
    changed_ = toggle->onValueChanged.subscribe([this](bool on) { apply(on); });
}

void ToggleControl::start() {
    // The subscription reports only changes, so the state the switch begins with is applied here.
    if (toggle) apply(toggle->isOn());
}

void ToggleControl::apply(bool isOn) {
    for (const ToggleStateChange& change : visibleOnChange) {
        scene::Node* target = change.target.empty() ? &node() : node().findOptional(change.target);
        if (!target) continue;
        // The graphic shows when the two agree: with whenIsOn false it is shown for a switch that
        // is off and hidden for one that is on.
        const bool show = change.whenIsOn == isOn;
        // Only the component is switched and the node stays active, so a switch on the same node
        // is not deactivated with its picture. A node with both an image and a text has just its
        // image changed.
        if (auto* image = target->getComponent<scene::Image>()) {
            image->setEnabled(show);
        } else if (auto* text = target->getComponent<scene::Text>()) {
            text->setEnabled(show);
        }
    }
}

}  // namespace zorvex

namespace zorvex {
void RegisterSettingsControllers() {
    // This one name stands for all three types, so they must be registered together: registering
    // SettingsControl alone beforehand would skip the other two.
    if (scene::ComponentRegistry::has("SettingsControl")) return;
    SettingsControl::registerType();
    SettingsScreenControl::registerType();
    ToggleControl::registerType();
}
}  // namespace zorvex
