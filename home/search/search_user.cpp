/*
 * Runs the user search as a single screen that Search makes on demand and that is destroyed on
 * closing. A term goes to the server, the answer becomes rows cloned from a hidden template, and a
 * pressed row opens a profile card with follow and challenge buttons. The visible rows and the
 * records in list must keep the same order, since a row finds its record by position. Server
 * answers check a shared flag before they touch the screen, as it may be gone by then.
 */
#include "home/search/search_user.h"

#include <algorithm>

#include "app/dialogs/popup_window.h"
#include "app/sound/sound_manager.h"
#include "game/session/game.h"
#include "home/search/search_user_row_control.h"
#include "home/top_panel/top_players_control.h"
#include "net/connection/connection.h"
#include "platform/log.h"
#include "platform/scene/layout_file.h"
#include "platform/scene/scene_manager.h"
#include "net/connection/server_request.h"

namespace zorvex::home {
namespace {

// A missing user or missing connections counts as not following.
bool followed(std::int32_t id) {
    const auto& user = Game::payload().user;
    if (!user || !user->connections) return false;
    const auto& mine = user->connections->following;
    return std::any_of(mine.begin(), mine.end(), [id](const UserChallengePayload& e) { return e.id == id; });
}

// Characters, not bytes: a term of three accented letters is three characters.
std::size_t characters(const std::string& s) {
    // In UTF-8 a continuation byte has the top bits 10, so masked with 0xC0 it gives 0x80 and is
    // not counted. "né" is the bytes 6E C3 A9: the first two count, the third does not, which
    // makes 2.
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

void SearchUser::registerType() {
    scene::ComponentRegistry::addController<SearchUser>("SearchUser");
    SearchUserRowControl::registerType();
}

void SearchUser::Search(InitCallback init, Callback cb, bool canChallenge) {
    if (!instance) {
        scene::Node* made = scene::Resources::instantiate(kPrefab, nullptr);
        // Awake sets instance while the prefab is being made, so a node without an instance means
        // the prefab carries no working search screen.
        if (!made || !instance) {
            Log::error("search: the search screen could not be made");
            return;
        }
    }
    // An open screen is used again, with the new callbacks in place of the old.
    instance->initCallback = std::move(init);
    instance->callback = std::move(cb);
    instance->challengeButton->setActive(canChallenge);
}

bool SearchUser::IsVisible() { return instance != nullptr; }

void SearchUser::awake() {
    instance = this;
    if (auto* canvas = node().getComponent<scene::Canvas>()) {
        // Above the menu and the profile screen, below the dialogs.
        canvas->overrideSorting = true;
        canvas->sortingOrder = kSortingOrder;
    }
    inputField = bindChild(kInput)->getComponent<scene::InputField>();
    message = bindChild(kMessage)->getComponent<scene::Text>();
    loadingLabel = bindChild(kLoading);
    loadingLabel->setActive(false);
    userContainer = bindChild(kList)->getComponent<scene::ScrollRect>()->content();
    if (!userContainer || userContainer->childCount() == 0) throw scene::SceneError("search: the result list has no row template");
    // Child 0 is the template and stays in the container, hidden; result rows start at child 1.
    // clearList and onUserSelected count on this.
    userPrefab = userContainer->child(0);
    userPrefab->setActive(false);
    profile = bindChild(kProfile);
    profileFrameControl = profile->getComponent<ProfileFrameControl>();
    connectUserButton = bindChild(kFollow)->getComponent<scene::Button>();
    challengeButton = bindChild(kChallenge);
    profile->setActive(false);
    events_ += connectUserButton->onClick.subscribe([this] { OnFollowUser(); });
    events_ += challengeButton->getComponent<scene::Button>()->onClick.subscribe([this] { onSelectButton(); });
    events_ += bindChild(kProfileClose)->getComponent<scene::Button>()->onClick.subscribe([this] {
        SoundManager::PlayClick();
        HideProfile();
    });
    events_ += bindChild(kSearch)->getComponent<scene::Button>()->onClick.subscribe([this] { onSearchButton(); });
    events_ += bindChild(kClose)->getComponent<scene::Button>()->onClick.subscribe([this] { onCloseButton(); });
}

void SearchUser::update() {
    scene::SceneManager* scenes = scene::SceneManager::current();
    // Back closes one layer per press: a dialog is left to handle its own, then the profile card
    // goes, then the screen.
    if (!scenes || !scenes->keyDownThisFrame(scene::Key::Back) || PopupWindow::IsVisible()) return;
    if (profile->activeSelf()) {
        HideProfile();
    } else {
        onCloseButton();
    }
}

// Lowers the flag that answers still on their way look at. The pointer is cleared only if it is
// still this screen, because a newer one may have taken its place.
void SearchUser::onDestroy() {
    *alive_ = false;
    if (instance == this) instance = nullptr;
}

void SearchUser::onSearchButton() {
    SoundManager::PlayClick();
    const std::string term = TrimText(inputField->text());
    // Counted after trimming, so " ab " has 2 characters and is refused, while "abc" is sent.
    if (characters(term) <= 2) {
        message->setText(kTooShort);
        return;
    }
    message->setText("");
    clearList();
    loadingLabel->setActive(true);
    std::weak_ptr<bool> alive = alive_;
    Connection::SearchUser(term, [this, alive](ConnectionResponse r) {
        // Must stay first: after the screen is gone, this points to nothing.
        if (auto a = alive.lock(); !a || !*a) return;
        loadingLabel->setActive(false);
        const auto* found = r.dataAs<std::vector<UserChallengePayload>>();
        if (!found) {
            message->setText(r.message.value_or(""));
            return;
        }
        // Cleared a second time because another search may have filled the list since this one was
        // sent; the rows would otherwise mix.
        clearList();
        for (const UserChallengePayload& record : *found) addRow(record);
    });
}

void SearchUser::addRow(const UserChallengePayload& record) {
    scene::Node& row = scene::instantiate(*userPrefab, userContainer);
    row.setName("User" + std::to_string(list.size()));
    const int index = static_cast<int>(userContainer->childCount());
    if (auto* look = row.getComponent<SearchUserRowControl>())
        look->Set(UserInfo{record.id, record.username, record.undo_buttons, record.todayScore, record.profile_image}, index);
    scene::Node* rowPtr = &row;
    if (scene::Node* follow = row.findOptional("FollowButton")) {
        if (auto* b = follow->getComponent<scene::Button>()) {
            // The record is captured by value, so the button does not depend on list, which
            // clearList empties.
            events_ += b->onClick.subscribe([this, record, rowPtr] {
                if (callback) callback(record, rowPtr);
            });
        }
    }
    if (auto* b = row.getComponent<scene::Button>()) events_ += b->onClick.subscribe([this, rowPtr] { onUserSelected(*rowPtr); });
    // The caller can adjust the row here while it is not yet switched on, for example its follow
    // button.
    if (initCallback) initCallback(row);
    row.setActive(true);
    // Added in the same order as the rows, which onUserSelected needs to match them.
    list.push_back(record);
}

void SearchUser::clearList() {
    // Runs from the last child down to 1 and spares the template: with 3 children it destroys 2,
    // then 1, and stops.
    for (std::size_t i = userContainer->childCount(); i-- > 1;) userContainer->child(i)->destroy();
    // The row and record of the old results go with them, so no button acts on a user no longer
    // listed.
    selected = nullptr;
    selectedUserData.reset();
    list.clear();
    HideProfile();
}

void SearchUser::onUserSelected(scene::Node& row) {
    selected = &row;
    SoundManager::PlayClip(Clip::TileDeselect, 1.f);
    if (!profile) return;
    // The row's place among the results is its record's place in the list.
    std::size_t at = 0;
    for (std::size_t i = 1; i < userContainer->childCount(); ++i) {
        scene::Node* child = userContainer->child(i);
        // Destroyed rows can stay among the children for a while and have no record any more. With
        // the template, two such rows and three new ones, pressing the second new row skips two,
        // counts one and gives 1, its index in list.
        if (child->pendingDestroy()) continue;
        if (child == &row) break;
        ++at;
    }
    // A row that is not among the live ones runs the count up to the end and selects nothing.
    if (at >= list.size()) return;
    selectedUserData = list[at];
    ShowProfile();
}

void SearchUser::ShowProfile() {
    if (!selectedUserData) return;
    const UserChallengePayload& user = *selectedUserData;
    // Nobody follows himself: the player's own row has no follow button either.
    const bool already = followed(user.id) || user.id == Game::userID;
    // Without the follow button the card needs less room, so the same test picks the height below:
    // 1500 without it, 1650 with it.
    connectUserButton->node().setActive(!already);
    connectUserButton->interactable = !already;
    profileFrameControl->SetInfo(user.id, user.username, user.profile_image, 0, 0, 0, user.undo_buttons);
    profileFrameControl->SetFrameHeight(already ? ProfileFrameControl::kHeightWithoutButton
                                                : ProfileFrameControl::kHeightWithButton);
    profile->setActive(true);
}

void SearchUser::HideProfile() {
    if (profile) profile->setActive(false);
}

void SearchUser::OnFollowUser() {
    if (!selectedUserData) return;
    SoundManager::PlayClick();
    // Switched off until the answer, so a second press does not send the request twice; a failed
    // answer switches it on again.
    connectUserButton->interactable = false;
    // Copied because another row may be selected, or the list cleared, before the answer comes.
    const UserChallengePayload user = *selectedUserData;
    std::weak_ptr<bool> alive = alive_;
    Connection::Follow(user.id, [this, alive, user](ConnectionResponse r) {
        if (auto a = alive.lock(); !a || !*a) return;
        if (!r.hasData()) {
            connectUserButton->interactable = true;
            message->setText(r.message.value_or(""));
            return;
        }
        auto& me = Game::payload().user;
        if (me) {
            if (!me->connections) me->connections.emplace();
            // The player's own list is updated here without asking the server again; the test
            // keeps a user from being entered twice.
            if (!followed(user.id)) me->connections->following.push_back(user);
        }
        if (TopPlayersControl::IsFollowingListVisible()) TopPlayersControl::ShowContacts();
    });
}

void SearchUser::onSelectButton() {
    SoundManager::PlayClick();
    // Called before the screen is destroyed, with a null row, since the choice comes from the card
    // and not from a row's button.
    if (selectedUserData && callback) callback(*selectedUserData, nullptr);
    node().destroy();
    // Cleared at once instead of waiting for onDestroy: IsVisible turns false right away, and a
    // Search straight after makes a new screen instead of using one about to go.
    instance = nullptr;
}

void SearchUser::onCloseButton() {
    SoundManager::PlayClick();
    node().destroy();
    instance = nullptr;
}

}  // namespace zorvex::home
