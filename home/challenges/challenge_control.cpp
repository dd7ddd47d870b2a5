/*
 * Runs a challenge from the choice of an opponent to the slot of an accepted request. The
 * suggestions, the search and the home hook store the opponent in opponentInfo and go through
 * openSetup, which shows the dialog and fills it in from a routine; the wager buttons and the
 * request then work on that same opponentInfo and wagerAmount. Static entry points and dialog
 * callbacks reach the control through instance, while alive_ and setupShown_ let late answers
 * notice that the control or the set-up has gone.
 */
#include "home/challenges/challenge_control.h"

#include "app/dialogs/popup_content.h"
#include "app/dialogs/popup_window.h"
#include "app/dialogs/popup_window_control.h"
#include "app/sound/sound_manager.h"
#include "game/session/game.h"
#include "home/challenges/challenge_pictures.h"
#include "home/challenges/challenge_rules.h"
#include "home/challenges/challenge_slots_control.h"
#include "home/challenges/challenge_suggestion_control.h"
#include "home/profile/home_hooks.h"
#include "home/search/search_user.h"
#include "home/top_panel/top_panel_control.h"
#include "net/connection/connection.h"
#include "net/image/image_loader.h"
#include "platform/log.h"
#include "platform/scene/layout_file.h"

namespace zorvex::home {

void ChallengeControl::registerType() {
    ChallengeSuggestionControl::registerType();
    scene::ComponentRegistry::addController<ChallengeControl>("ChallengeControl");
}

void ChallengeControl::awake() {
    instance = this;
    challengesRoot = &node();
    bindChild(kSuggestions)->setActive(false);
    HomeHooks::challengeUser = [](const UserInfo& user) { ChallengeControl::ChallengeUser(user); };
    ChallengeSlotsControl::openSearch = [] { ChallengeControl::OpenSearch(); };
}

// Late callbacks test whether their weak pointer to alive_ has expired, which happens when the
// object itself is freed. Between this call and that moment, the cleared instance is what stops
// them.
void ChallengeControl::onDestroy() {
    *alive_ = false;
    // A newer control may already have taken over the instance and the hooks in its awake; they
    // must then survive the end of the older one.
    if (instance == this) {
        instance = nullptr;
        HomeHooks::challengeUser = nullptr;
        ChallengeSlotsControl::openSearch = nullptr;
    }
}

void ChallengeControl::SetSuggestions(const std::vector<UserChallengePayload>& users) {
    if (instance) instance->Set(users);
}

// The first call turns the first suggestion view it finds into a hidden template, and later calls
// copy that same node. An empty list clears the row and hides it together with its caption.
void ChallengeControl::Set(const std::vector<UserChallengePayload>& users) {
    if (!suggestionPrefab) {
        auto* first = challengesRoot->getComponentInChildren<ChallengeSuggestionControl>(true);
        if (!first) {
            Log::error("challenges: no suggestion view to copy");
            return;
        }
        suggestionPrefab = &first->node();
        suggestionPrefab->setActive(false);
    }
    scene::Node* row = suggestionPrefab->parent();
    // Hidden at once: a view on its way out takes no tap and no place in the row.
    for (std::size_t i = row->childCount(); i-- > 0;) {
        // Walking backwards keeps the remaining indices valid even if a child leaves the row
        // during the loop. The template is spared because the new views are copied from it.
        scene::Node* old = row->child(i);
        if (old == suggestionPrefab) continue;
        old->setActive(false);
        old->destroy();
    }
    // The entries hold raw pointers to the views just destroyed, so they have to go as well.
    suggestions.clear();
    Log::log("suggestions = " + std::to_string(users.size()));
    for (std::size_t i = 0; i < users.size(); ++i) {
        scene::Node& made = scene::instantiate(*suggestionPrefab, row);
        const std::string n = std::to_string(i + 1);
        // Padded to two digits: the first view is "Suggestion01", the tenth "Suggestion10".
        made.setName("Suggestion" + std::string(n.size() < 2 ? "0" : "") + n);
        made.transform().localScale = {1, 1};
        made.transform().anchoredPosition = {0, 0};
        auto* view = made.getComponent<ChallengeSuggestionControl>();
        const UserInfo info = users[i].ToUserInfo();
        view->Set(info, [this](ChallengeSuggestionControl& v) { onSuggestionSelected(v); });
        suggestions.push_back({view, info});
        made.setActive(true);
    }
    bindChild(kSuggestions)->setActive(!suggestions.empty());
}

// Finds the player by the address of the tapped view; a view without an entry opens nothing.
void ChallengeControl::onSuggestionSelected(ChallengeSuggestionControl& view) {
    SoundManager::PlayClick();
    for (const SuggestionData& s : suggestions) {
        if (s.suggestionControl != &view) continue;
        // Copied, because the entry can be erased from the list while the set-up still needs the
        // player.
        opponentInfo = s.userInfo;
        openSetup();
        return;
    }
}

// Removes the first entry with this id, and nothing when the player came from the search and was
// not suggested. The loop must stop after erase, which invalidates its iterator.
void ChallengeControl::removeSuggestion(std::int32_t userId) {
    for (auto it = suggestions.begin(); it != suggestions.end(); ++it) {
        if (it->userInfo.ID != userId) continue;
        it->suggestionControl->node().setActive(false);
        it->suggestionControl->node().destroy();
        suggestions.erase(it);
        break;
    }
    if (suggestions.empty()) bindChild(kSuggestions)->setActive(false);
}

void ChallengeControl::OpenSearch() {
    SearchUser::Search(
        {},
        [](const UserChallengePayload& user, scene::Node* row) {
            // The card's challenge button answers without a row; nothing else picks an opponent.
            if (!row) ChallengeUser(user.ToUserInfo());
        },
        true);
}

void ChallengeControl::ChallengeUser(const UserInfo& user) {
    if (!instance) return;
    Log::log("Challenge user");
    Log::log("Challenge user " + std::to_string(user.ID));
    instance->opponentInfo = user;
    instance->openSetup();
}

void ChallengeControl::openSetup() {
    // Read once, so that the dialog's buttons and the texts filled in later agree on the same
    // form. The callbacks below go through instance rather than this, and a dialog that outlives
    // the control then does nothing.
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
    // The routine receives its values as parameters because a coroutine keeps those in its own
    // frame. Captures would belong to the lambda object, which is gone after this statement while
    // the routine may still be waiting.
    startRoutine([](DialogHandle handle, bool undos, UserInfo them, std::weak_ptr<bool> alive) -> Routine {
        co_await handle;
        PopupWindow* w = handle.window();
        // Checked after the wait, since the control or the window may have gone while the routine
        // was suspended.
        if (alive.expired() || !instance || !w || !w->popupContent) co_return;
        if (w->closeButton) w->closeButton->SetAction([] { SoundManager::PlayClick(); }, ButtonControl::NONE);
        PopupContent& c = *w->popupContent;
        c.SetPlayer("Me", std::to_string(Game::userUndos()), "", {});
        c.SetChallenger(0, them.name, std::to_string(them.undos), "", {});
        if (undos) {
            // Each set-up with undos starts again from 1, whatever wager the previous one ended
            // on.
            instance->wagerAmount = 1;
            instance->refreshWager();
        } else {
            c.messageLabel.setText(kNoUndos);
            if (w->button1) w->button1->setText(kGetUndos);
        }
        // The texts above go in with an empty picture; the loader's answers repeat the same calls
        // with the sprite filled in.
        instance->showPictures(them);
    }(h, hasUndos, opponentInfo, alive));
}

void ChallengeControl::showPictures(const UserInfo& them) {
    // Numbers this set-up so that answers to an earlier one can be told apart: a picture requested
    // under 4 is dropped once the count has moved on to 5.
    const int shown = ++setupShown_;
    // Only into this set-up: the window is shared by every dialog.
    auto open = [this, shown] {
        return instance == this && setupShown_ == shown && PopupWindow::IsVisible() &&
               PopupWindow::LastTypeIs(PopupType::ChallengeSetup) && PopupWindow::instance &&
               PopupWindow::instance->popupContent;
    };
    // The callbacks must test alive before calling open, because open reads members through this.
    std::weak_ptr<bool> alive = alive_;
    // A player without a portrait file gives an empty key, and no load is started for that side.
    const std::string mine = ChallengePictureRequest(Game::userID, Game::userPortrait());
    if (!mine.empty())
        ImageLoader::LoadImage(mine, [alive, open, mine](PortraitPicture picture) {
            if (alive.expired() || !open()) return;
            PopupWindow::instance->popupContent->SetPlayer("Me", std::to_string(Game::userUndos()), "",
                                                          ChallengePictureSprite(mine, picture));
        });
    const std::string theirs = ChallengePictureRequest(them.ID, them.imageFilename);
    if (!theirs.empty())
        ImageLoader::LoadImage(theirs, [alive, open, theirs, them](PortraitPicture picture) {
            if (alive.expired() || !open()) return;
            PopupWindow::instance->popupContent->SetChallenger(0, them.name, std::to_string(them.undos), "",
                                                              ChallengePictureSprite(theirs, picture));
        });
}

void ChallengeControl::refreshWager() {
    PopupWindow* w = PopupWindow::instance;
    if (!w || !w->popupContent) return;
    w->popupContent->SetChallengeUndos(wagerAmount);
    // With 5 undos and a wager of 2 the label ends in 3. This is a preview: the balance itself
    // changes after the server accepts.
    w->popupContent->messageLabel.setText(kRemain + std::to_string(Game::userUndos() - wagerAmount));
}

void ChallengeControl::WagerUp() {
    SoundManager::PlayClick();
    // The qualified name reaches the free function with the rule; a plain WagerUp would find this
    // method instead.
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
    // Moves the count on, so pictures still loading for this set-up are dropped when they arrive.
    ++setupShown_;
    // Compared with the balance as it stands now, which may differ from the one the dialog was
    // opened with.
    if (!WagerAllowed(wagerAmount, Game::userUndos())) {
        Log::warning("challenge wager " + std::to_string(wagerAmount) + " above the balance: not sent");
        PopupWindowControl::ShowSimpleDialog("Challenge", kTooHigh, [] { SoundManager::PlayClick(); }, {},
                                             PopupWindowControl::NONE);
        return false;
    }
    // The answer works on copies, because another set-up may have changed the members by the time
    // it arrives.
    const int wager = wagerAmount;
    const UserInfo them = opponentInfo;
    std::weak_ptr<bool> alive = alive_;
    Connection::RequestChallenge(them.ID, wager, [alive, wager, them](ConnectionResponse r) {
        if (alive.expired() || !instance) return;
        if (!r.hasData()) {
            // Refused (the player is not available, the wager is no longer covered): say so
            // rather than leave the player wondering where the challenge went.
            if (r.message)
                PopupWindowControl::ShowSimpleDialog(kTitle, *r.message, [] { SoundManager::PlayClick(); }, {},
                                                     PopupWindowControl::NONE);
            return;
        }
        // An accepted request answers with the new challenge's id as a string. The pointer form of
        // any_cast gives null for another type instead of throwing, and then neither the list nor
        // the balance is touched.
        const auto* id = std::any_cast<std::string>(&r.data);
        const auto& user = Game::payload().user;
        if (!id || !user) return;
        instance->removeSuggestion(them.ID);
        // Deducted here, after acceptance, so a refused request costs nothing: 5 undos with a
        // wager of 2 leave 3.
        Game::setUserUndos(Game::userUndos() - wager);
        // The record is put together from local data instead of waiting for a fresh list. With
        // this player as challenger and the status "REQUESTED", SlotStateFor labels it "Requested"
        // rather than "NEW".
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
    // True means that the request was handed over; whether the server accepted it is reported in
    // the callback.
    return true;
}

}  // namespace zorvex::home
