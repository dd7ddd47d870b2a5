#include "game/summary/win_process.h"

#include "app/sound/sound_manager.h"
#include "game/session/game.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/scene/scene_manager.h"

namespace zorvex::board {

WinProcess* WinProcess::instance = nullptr;

ClaimBrowser& ClaimBrowser::current() {
    static ClaimBrowser browser;
    return browser;
}

std::string WinProcess::ClaimAddress() {
    const AppSettings& s = Game::settings();
    return s.server + "user/?key=" + s.userKey + "&action=payment_update&type=win&game_id=" + Game::data.gameID.value_or("");
}

std::string WinProcess::MaskKey(const std::string& address) {
    const std::string marker = "key=";
    const auto at = address.find(marker);
    if (at == std::string::npos) return address;
    const auto start = at + marker.size();
    const auto end = address.find('&', start);
    return address.substr(0, start) + "****" + (end == std::string::npos ? std::string() : address.substr(end));
}

void WinProcess::awake() {
    instance = this;
    node().setActive(false);
}

void WinProcess::onDestroy() {
    if (instance == this) instance = nullptr;
}

void WinProcess::SetCallback(std::function<void()> callback) {
    if (instance) instance->callback_ = std::move(callback);
}

void WinProcess::onEnable() {
    opened_ = false;
    shownAt_ = time();
    if (ClaimBrowser::current().clearCache) ClaimBrowser::current().clearCache();
}

void WinProcess::update() {
    // The celebration shows a moment before a press opens the claim page.
    scene::SceneManager* scenes = scene::SceneManager::current();
    if (!opened_ && time() - shownAt_ > 1.0 && scenes && scenes->pointerPressedThisFrame()) OpenClaimPage();
}

void WinProcess::OpenClaimPage() {
    if (opened_) return;
    opened_ = true;
    SoundManager::PlayClick();
    const std::string address = ClaimAddress();
    Log::log("-------------OPEN URL " + MaskKey(address));
    ClaimBrowser& browser = ClaimBrowser::current();
    if (!browser.open) {
        Log::warning("no in-app browser: the claim page is not shown");
        closed();
        return;
    }
    auto h = node().handle();
    browser.open(
        address,
        [this, h] {
            if (h) closed();
        },
        [h](const std::string& message) {
            Log::log("Received Message from JS: " + message);
            if (ClaimBrowser::current().close) ClaimBrowser::current().close();
            Preferences::current().deleteKey("game_id");
            Preferences::current().save();
            (void)h;
        });
}

void WinProcess::closed() {
    std::function<void()> action = std::move(callback_);
    callback_ = nullptr;
    node().setActive(false);
    if (action) action();
}

}  // namespace zorvex::board
