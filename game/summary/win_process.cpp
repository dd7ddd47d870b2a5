/*
 * Runs the win block from the moment it is enabled until its closing action has run. While enabled
 * it listens to the in-app browser: a press after the first second opens the claim page, and the
 * browser's close event leads either straight to finish() or, when a payment method was sent, to a
 * timed wait that update() ends. SetCallback needs awake() to have run, because without an
 * instance the callback is dropped.
 */
#include "game/summary/win_process.h"

#include "app/sound/sound_manager.h"
#include "app/utils/claim_page.h"
#include "app/utils/js_execute.h"
#include "platform/in_app_browser.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/scene/scene_manager.h"

namespace zorvex::board {

WinProcess* WinProcess::instance = nullptr;

std::string WinProcess::ClaimAddress() { return ClaimPage::CurrentAddress(); }

std::string WinProcess::MaskKey(const std::string& address) { return maskUserKey(address); }

bool WinProcess::PageOpen() { return instance && instance->opened_ && instance->node().activeSelf(); }

void WinProcess::awake() {
    instance = this;
    node().setActive(false);
}

void WinProcess::onDestroy() {
    browserEvents_.clear();
    if (instance == this) instance = nullptr;
}

void WinProcess::SetCallback(std::function<void()> callback) {
    if (instance) instance->callback_ = std::move(callback);
}

void WinProcess::onEnable() {
    opened_ = false;
    methodChosen_ = false;
    hideAt_ = -1;
    shownAt_ = time();
    InAppBrowser& browser = InAppBrowser::current();
    browser.clearCache();
    // Cleared before subscribing, so enabling the block again does not leave two handlers
    // answering one event.
    browserEvents_.clear();
    browserEvents_ += browser.closedEvent.subscribe([this] {
        if (opened_) closed();
    });
    browserEvents_ += browser.messageEvent.subscribe([this](const std::string& message) {
        Log::log("Received Message from JS: " + message);
        // Set before close(), because closed() reads this flag and may run as soon as the browser
        // reports.
        if (JSExecute::AcceptedMethod(message)) methodChosen_ = true;
        InAppBrowser::current().close();
        Preferences::current().deleteKey("game_id");
        Preferences::current().save();
    });
}

void WinProcess::onDisable() { browserEvents_.clear(); }

void WinProcess::update() {
    if (hideAt_ >= 0) {
        scene::SceneManager* scenes = scene::SceneManager::current();
        // A negative hideAt_ means no wait is running.
        if (time() >= hideAt_ || (scenes && scenes->pointerPressedThisFrame())) finish();
        return;
    }
    // The celebration shows a moment before a press opens the claim page.
    scene::SceneManager* scenes = scene::SceneManager::current();
    if (!opened_ && time() - shownAt_ > 1.0 && scenes && scenes->pointerPressedThisFrame()) OpenClaimPage();
}

void WinProcess::OpenClaimPage() {
    if (opened_) return;
    opened_ = true;
    SoundManager::PlayClick();
    // Logged with the key masked, then shown in the in-app browser.
    ClaimPage::Open(ClaimAddress());
}

void WinProcess::closed() {
    opened_ = false;
    if (methodChosen_) {
        // The label under the block now names the chosen method: let the winner read it.
        methodChosen_ = false;
        hideAt_ = time() + kChoiceSeconds;
        return;
    }
    finish();
}

void WinProcess::finish() {
    // The closing action runs once and is forgotten.
    hideAt_ = -1;
    // The callback is moved out and cleared before it runs, so an action that sets a new callback
    // does not have it wiped afterwards.
    std::function<void()> action = std::move(callback_);
    callback_ = nullptr;
    node().setActive(false);
    if (action) action();
}

}  // namespace zorvex::board
