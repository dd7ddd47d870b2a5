/*
 * Leads from the game screen back to the main menu, refreshing the user record on the way, and
 * keeps two layout nodes at their computed heights. BackToMainMenu swaps the gameplay for the
 * loader, then fetchAndLeave calls itself until an answer holds a user or the tries run out.
 */
#include "game/summary/gameplay_scene_control.h"

#include "app/dialogs/popup_window.h"
#include "game/session/game.h"
#include "net/connection/connection.h"
#include "net/connection/connection_effects.h"
#include "platform/log.h"
#include "platform/scene/scene_manager.h"

namespace zorvex::board {

using scene::Node;

GameplaySceneControl* GameplaySceneControl::instance = nullptr;

void GameplaySceneControl::awake() {
    instance = this;
    PopupWindow::CloseAll();
    gameplay_ = node().findOptional("Gameplay");
    loader_ = node().findOptional("Loader");
    if (gameplay_) gameplay_->setActive(true);
    if (loader_) loader_->setActive(false);
}

void GameplaySceneControl::onDestroy() {
    if (instance == this) instance = nullptr;
}

void GameplaySceneControl::BackToMainMenu() {
    PopupWindow::CloseAll();
    if (!instance) {
        ConnectionEffects::current().LoadScene(MAIN_MENU);
        return;
    }
    GameplaySceneControl& self = *instance;
    if (self.loader_) self.loader_->setActive(true);
    if (self.gameplay_) self.gameplay_->setActive(false);
    // Starts the count afresh, so an earlier trip's failures don't use up this one's tries.
    self.failures_ = 0;
    self.fetchAndLeave();
}

void GameplaySceneControl::fetchAndLeave() {
    Connection::GetUserInfo([h = node().handle(), this](ConnectionResponse r) {
        // The answer may arrive after the scene is gone; the node handle is tested before any
        // member is touched.
        if (!h) return;
        if (const FullUserPayload* user = r.dataAs<FullUserPayload>()) {
            Log::log("UPDATE PAYLOAD");
            // Copied so that only the user part changes.
            Payload p = Game::payload();
            p.user = *user;
            ConnectionEffects::current().SetPayload(p);
            ConnectionEffects::current().LoadScene(MAIN_MENU);
            return;
        }
        ++failures_;
        Log::log(std::to_string(failures_) + " " + r.message.value_or(""));
        // Failures one and two ask again; the third loads the menu with the old payload.
        if (failures_ < 3) fetchAndLeave();
        else ConnectionEffects::current().LoadScene(MAIN_MENU);
    });
}

void ContentScaler::configure(const json& values) {
    if (values.has("bottomSpace")) bottomSpace = static_cast<float>(values.getNumber("bottomSpace"));
}

void ContentScaler::update() {
    const float h = scene::kReferenceHeight + node().transform().anchoredPosition.y - bottomSpace;
    // Writes the height only when it differs, sparing needless layout changes.
    if (node().size().y != h) node().setHeight(h);
}

void HeaderScaler::configure(const json& values) {
    if (values.has("bottomSpace")) bottomSpace = static_cast<float>(values.getNumber("bottomSpace"));
}

void HeaderScaler::update() {
    const float h = bottomSpace + 132;
    if (node().size().y != h) node().setHeight(h);
}

}  // namespace zorvex::board
