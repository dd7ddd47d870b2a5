#include "home/challenges/challenge_control.h"

#include "app/dialogs/popup_content.h"
#include "app/dialogs/popup_window_control.h"
#include "app/sound/sound_manager.h"
#include "game/session/game.h"
#include "home/challenges/challenge_rules.h"
#include "home/challenges/challenge_slots_control.h"
#include "home/profile/home_hooks.h"
#include "home/top_panel/top_panel_control.h"
#include "net/connection/connection.h"
#include "platform/log.h"
#include "platform/scene/layout_file.h"

namespace zorvex::home {

void ChallengeControl::registerType() {
    scene::ComponentRegistry::addController<ChallengeControl>("ChallengeControl");
}

void ChallengeControl::awake() {
    instance = this;
    HomeHooks::challengeUser = [](const UserInfo& user) { ChallengeControl::ChallengeUser(user); };
}

void ChallengeControl::onDestroy() {
    *alive_ = false;
    if (instance == this) {
        instance = nullptr;
        HomeHooks::challengeUser = nullptr;
    }
}

void ChallengeControl::ChallengeUser(const UserInfo& user) {
    if (!instance) return;
    Log::log("Challenge user " + std::to_string(user.ID));
    instance->opponentInfo = user;
    instance->openSetup();
}

void ChallengeControl::openSetup() {
    const bool hasUndos = Game::userUndos() != 0;
    DialogHandle h = hasUndos ? PopupWindowControl::ShowChallengeSetup(
                                    [] {
                                        if (instance) instance->SendRequest();
                                    },
                                    [] {
                                        if (instance) instance->WagerUp();
                                    },
                                    [] {
                                        if (instance) instance->WagerDown();
                                    },
                                    PopupWindowControl::NONE)
                              : PopupWindowControl::ShowChallengeSetup([] { TopPanelControl::ShowPurchaseUndoWindow(); },
                                                                       {}, {}, PopupWindowControl::NONE);
    std::weak_ptr<bool> alive = alive_;
    startRoutine([](DialogHandle handle, bool undos, UserInfo them, std::weak_ptr<bool> alive) -> Routine {
        co_await handle;
        PopupWindow* w = handle.window();
        if (alive.expired() || !instance || !w || !w->popupContent) co_return;
        if (w->closeButton) w->closeButton->SetAction([] { SoundManager::PlayClick(); }, ButtonControl::NONE);
        PopupContent& c = *w->popupContent;
        c.SetPlayer("Me", std::to_string(Game::userUndos()), "", {});
        c.SetChallenger(0, them.name, std::to_string(them.undos), "", {});
        if (undos) {
            instance->wagerAmount = 1;
            instance->refreshWager();
        } else {
            c.messageLabel.setText(kNoUndos);
            if (w->button1) w->button1->setText(kGetUndos);
        }
    }(h, hasUndos, opponentInfo, alive));
}

void ChallengeControl::refreshWager() {
    PopupWindow* w = PopupWindow::instance;
    if (!w || !w->popupContent) return;
    w->popupContent->SetChallengeUndos(wagerAmount);
    w->popupContent->messageLabel.setText(kRemain + std::to_string(Game::userUndos() - wagerAmount));
}

void ChallengeControl::WagerUp() {
    SoundManager::PlayClick();
    wagerAmount = home::WagerUp(wagerAmount, Game::userUndos(), opponentInfo.undos);
    refreshWager();
}

void ChallengeControl::WagerDown() {
    SoundManager::PlayClick();
    wagerAmount = home::WagerDown(wagerAmount);
    refreshWager();
}

bool ChallengeControl::SendRequest() {
    SoundManager::PlayClick();
    if (!WagerAllowed(wagerAmount, Game::userUndos())) {
        Log::warning("challenge wager " + std::to_string(wagerAmount) + " above the balance: not sent");
        PopupWindowControl::ShowSimpleDialog("Challenge", kTooHigh, [] { SoundManager::PlayClick(); }, {},
                                             PopupWindowControl::NONE);
        return false;
    }
    const int wager = wagerAmount;
    const UserInfo them = opponentInfo;
    std::weak_ptr<bool> alive = alive_;
    Connection::RequestChallenge(them.ID, wager, [alive, wager, them](ConnectionResponse r) {
        if (alive.expired() || !r.hasData()) return;  // shown with the next user record
        const auto* id = std::any_cast<std::string>(&r.data);
        const auto& user = Game::payload().user;
        if (!id || !user) return;
        Game::setUserUndos(Game::userUndos() - wager);
        ChallengeActivePayload c;
        c.id = *id;
        c.challenger_id = user->id;
        c.challenger.emplace();
        c.challenger->id = user->id;
        c.challenger->username = user->username;
        c.challenger->profile_image = user->profile_image;
        c.opponent_id = them.ID;
        c.opponent.emplace();
        c.opponent->id = them.ID;
        c.opponent->username = them.name;
        c.opponent->profile_image = them.imageFilename;
        c.opponent->undo_buttons = them.undos;
        c.undo_wager = std::to_string(wager);
        c.status = "REQUESTED";
        ChallengeSlotsControl::AddActiveSlot(c);
    });
    return true;
}

}  // namespace zorvex::home
