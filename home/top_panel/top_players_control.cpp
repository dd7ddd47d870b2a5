/*
 * Runs the strip in two views: three portraits (the player, the leader and the last winner), and a
 * list of followed players or followers with a card for the one tapped. awake binds the parts,
 * builds a fixed pool of portraits and sets instance, which the static setters need; without it
 * they do nothing. showContacts fills the pool from the connections in the game's payload, and
 * ShowContact opens the card from that same data. follow and unfollow change the payload only
 * after the server has answered with data.
 */
#include "home/top_panel/top_players_control.h"

#include <algorithm>
#include <charconv>

#include "app/sound/sound_manager.h"
#include "game/session/game.h"
#include "home/profile/home_hooks.h"
#include "home/profile/profile_screen_control.h"
#include "home/search/search_user.h"
#include "net/connection/connection.h"
#include "net/records/number_format.h"
#include "platform/log.h"
#include "platform/scene/layout_file.h"

namespace zorvex::home {
namespace {

// The whole text must be a number that fits 32 bits, otherwise the count is 0: "12" gives 12,
// while "12a", an empty text or an overflowing number gives 0.
std::int32_t wonCount(const std::string& text) {
    std::int32_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return ec == std::errc() && end == text.data() + text.size() ? n : 0;
}

// The setters that take a name and score call this after Set, so the state and scales written here
// are the ones that remain. The portrait starts at 0.8 of its size, with 1.1 as its maximum scale.
void grow(PortraitControl& p) {
    p.node().setActive(true);
    p.state = 1;
    p.maxScale = 1.1f;
    p.node().transform().localScale = {0.8f, 0.8f};
}

}  // namespace

void TopPlayersControl::registerType() {
    scene::ComponentRegistry::addController<TopPlayersControl>("TopPlayersControl");
}

void TopPlayersControl::awake() {
    // Set before anything else because HideAll, called further down, works through instance.
    instance = this;
    playersGroup = bindChild(kPlayers);
    friendsGroup = bindChild(kFriends);
    circlesGroup = bindChild(kCircles);
    scrollRect = bindChild(kList)->getComponent<scene::ScrollRect>();
    me = bindChild(kMe)->getComponent<PortraitControl>();
    topLeader = bindChild(kTopLeader)->getComponent<PortraitControl>();
    lastWinner = bindChild(kLastWinner)->getComponent<PortraitControl>();
    message = bindChild(kMessage)->getComponent<scene::Text>();
    titleLabel = bindChild(kTitle)->getComponent<scene::Text>();
    usersLabel = bindChild(kUsers)->getComponent<scene::Text>();
    profileFrame = bindChild(kCard);
    profileFrameControl = profileFrame->getComponent<ProfileFrameControl>();
    AddRemoveButton = bindChild(kCardButton)->getComponent<scene::Button>();
    addRemoveLabel = bindChild(kCardLabel)->getComponent<scene::Text>();

    scene::Node* content = scrollRect->content();
    // The list must hold at least the template, as its first child, and the search button; a
    // layout without them stops here with an error rather than failing later.
    if (!content || content->childCount() < 2) throw scene::SceneError("top players: the follow list needs its template and search button");
    circleUserPrefab = content->child(0);
    searchFriendButton = content->findOptional("SearchFriend");
    if (!searchFriendButton) throw scene::SceneError("top players: the follow list has no SearchFriend button");
    // The template's points and name go under its picture, so the picture's scale below moves
    // them with it (a template may already have them there).
    scene::Node* picture = circleUserPrefab->findOptional("Portrait");
    if (picture) {
        if (scene::Node* points = circleUserPrefab->findOptional("Points")) points->setParent(picture);
        if (scene::Node* name = circleUserPrefab->findOptional("Frame/Name")) name->setParent(picture);
    }
    // The template stays in the list as the hidden child 0; only its copies are ever filled. It is
    // rearranged above before copying, so each copy inherits the new arrangement.
    circleUserPrefab->setActive(false);
    circlesGroup->setActive(false);
    profileFrame->setActive(false);
    HideAll();
    for (int i = 0; i < kFollowPortraits; ++i) {
        scene::Node& made = scene::instantiate(*circleUserPrefab, content);
        made.setName("User" + std::to_string(i));
        // Index 0 belongs to the template, so User0 goes to 1, User1 to 2 and so on, which keeps
        // the portraits in list order.
        made.setSiblingIndex(static_cast<std::size_t>(i) + 1);
        auto* p = made.getComponent<PortraitControl>();
        // A portrait looks for its name and points beside its picture: point it at them.
        if (scene::Node* name = made.findOptional("Portrait/Name")) p->nameLabel = name->getComponent<scene::Text>();
        if (scene::Node* points = made.findOptional("Portrait/Points")) {
            p->pointsObj = points;
            p->pointsLabel = points->getComponentInChildren<scene::Text>(true);
        }
        p->SetScale(0.8f, 1.5f);
        followPortraits.push_back(p);
        // The handler keeps the portrait, not a player's id, because showContacts refills the same
        // portraits with other players. ShowContact reads the id at the time of the tap.
        if (auto* b = made.getComponent<scene::Button>()) events_ += b->onClick.subscribe([this, p] { ShowContact(*p); });
    }
    // Copies were inserted in front of it or after it by index, so the button is moved to the end
    // once all of them exist.
    searchFriendButton->setAsLastSibling();
    usersLabel->setText(usersLabel->text() + " USERS");

    if (auto* b = searchFriendButton->getComponent<scene::Button>())
        events_ += b->onClick.subscribe([this] { OnSearchFriendButton(); });
    events_ += bindChild(kSwitch)->getComponent<scene::Button>()->onClick.subscribe([this] { OnSwitchContacts(); });
    if (scene::Node* back = bindChild(kBack)) {
        events_ += back->getComponent<scene::Button>()->onClick.subscribe([] {
            SoundManager::PlayClick();
            ShowTopPlayers();
        });
    }
    if (scene::Node* friends = bindChild(kFriendsButton)) {
        events_ += friends->getComponent<scene::Button>()->onClick.subscribe([] {
            SoundManager::PlayClick();
            ShowContacts();
        });
    }
    events_ += bindChild(kCardChallenge)->getComponent<scene::Button>()->onClick.subscribe([this] { OnChallengeButton(); });
    events_ += bindChild(kCardClose)->getComponent<scene::Button>()->onClick.subscribe([this] {
        SoundManager::PlayClick();
        HideCard();
    });
    friendsGroup->setActive(false);
    // The card covers the screen, not the strip's corner of it.
    if (scene::Node* root = node().root(); root != &node()) profileFrame->setParent(root);
}

// Lowering the flag makes a Follow or UnFollow reply that arrives later return before it touches
// the strip. instance is cleared only while it still points here, so a strip that woke in the
// meantime keeps its place.
void TopPlayersControl::onDestroy() {
    *alive_ = false;
    // The card left the strip's subtree: it goes with the strip.
    if (profileFrame && profileFrame->parent() != &node() && !profileFrame->pendingDestroy()) profileFrame->destroy();
    if (instance == this) instance = nullptr;
}

void TopPlayersControl::ShowTopPlayers() {
    if (!instance) return;
    instance->friendsGroup->setActive(false);
    instance->playersGroup->setActive(true);
}

// Hides the three portraits but not their group; each setter shows its own portrait again.
void TopPlayersControl::HideAll() {
    if (!instance) return;
    for (PortraitControl* p : {instance->me, instance->topLeader, instance->lastWinner}) p->node().setActive(false);
}

void TopPlayersControl::SetMyPlayer(const UserInfo& user) {
    if (!instance) return;
    instance->me->Set(user, true, 0.8f, 1.1f);
    instance->me->node().setActive(true);
}

void TopPlayersControl::SetTopLeader(const UserInfo& user) {
    if (!instance) return;
    instance->topLeader->Set(user, true, 0.8f, 1.1f);
    instance->topLeader->node().setActive(true);
}

void TopPlayersControl::SetTopLeader(const std::optional<std::string>& url, const std::string& username,
                                     std::optional<double> score, const std::optional<std::string>& format) {
    if (!instance) return;
    instance->topLeader->Set(std::nullopt, url, username, score, format, true, 0.8f, 1.1f);
    grow(*instance->topLeader);
}

void TopPlayersControl::SetTopLeaderPicture(const std::string& img, const std::string& username,
                                            std::optional<double> score, const std::optional<std::string>& format) {
    if (!instance) return;
    instance->topLeader->Set(img, username, score, format, true, 0.8f, 1.1f);
    grow(*instance->topLeader);
}

void TopPlayersControl::SetLastWinner(const std::optional<std::string>& url, const std::string& username,
                                      std::optional<double> score, const std::optional<std::string>& format) {
    if (!instance) return;
    instance->lastWinner->Set(std::nullopt, url, username, score, format, true, 0.8f, 1.1f);
    grow(*instance->lastWinner);
}

void TopPlayersControl::SetLastWinnerPicture(const std::string& img, const std::string& username,
                                             std::optional<double> score, const std::optional<std::string>& format) {
    if (!instance) return;
    instance->lastWinner->Set(img, username, score, format, true, 0.8f, 1.1f);
    grow(*instance->lastWinner);
}

// The distance is what it takes to pass the leader, not to draw level: 1200 against 1000 gives
// 201. It is held at 1 or more, so a leader with 500 against the player's 600, which works out at
// -99, still reads 1.
std::string TopPlayersControl::DifferenceText(std::int32_t leaderId, std::int64_t leaderPoints, std::int32_t myId,
                                              std::int64_t myPoints) {
    if (leaderId == myId) return kFirstPlace;
    const std::int64_t away = std::max<std::int64_t>(1, leaderPoints - myPoints + 1);
    return "Points Away from Today's First Place:\n<size=140%><color=#fff>" + FormatNumber(static_cast<double>(away), 0) +
           "</color></size>";
}

// Reads ids and points back from the two portraits, so the leader and the player must be set
// before this is called.
void TopPlayersControl::SetDifference() {
    if (!instance) return;
    const std::int32_t leaderId = instance->topLeader->ID();
    const std::int32_t myId = instance->me->ID();
    Log::log("TOP ID = " + std::to_string(leaderId) + " " + std::to_string(myId));
    instance->message->setText(DifferenceText(leaderId, instance->topLeader->Points, myId, instance->me->Points));
}

// The followers view does not count, though it uses the same group.
bool TopPlayersControl::IsFollowingListVisible() {
    return instance && instance->friendsGroup->activeInHierarchy() && instance->following;
}

// Gives a pointer into the live payload, so edits through it are seen everywhere the payload is
// read. Missing connections are created empty; null is returned only when there is no user.
std::vector<UserChallengePayload>* TopPlayersControl::currentList() const {
    auto& user = Game::payload().user;
    if (!user) return nullptr;
    if (!user->connections) user->connections.emplace();
    return following ? &user->connections->following : &user->connections->followers;
}

void TopPlayersControl::ShowContacts() {
    if (instance) instance->showContacts();
}

// Redraws the whole view from the payload, so it is called again after each change of list or
// unfollow. Scrolling returns to the start every time.
void TopPlayersControl::showContacts() {
    playersGroup->setActive(false);
    friendsGroup->setActive(true);
    circlesGroup->setActive(true);
    scrollRect->setHorizontalNormalizedPosition(0);
    scrollRect->setVerticalNormalizedPosition(1);
    titleLabel->setText(following ? "FOLLOWING" : "FOLLOWERS");
    static const std::vector<UserChallengePayload> none;
    // Without a user the view shows as an empty list, with "0 USERS".
    const std::vector<UserChallengePayload>& list = currentList() ? *currentList() : none;
    usersLabel->setText(std::to_string(list.size()) + (list.size() == 1 ? " USER" : " USERS"));
    Log::log("SET CONTACTS = " + std::to_string(list.size()));
    // The pool has a fixed size: with 3 entries, portraits 0 to 2 are filled and the rest hidden.
    // The label above counts the entire list, whatever the size of the pool.
    for (std::size_t k = 0; k < followPortraits.size(); ++k) {
        PortraitControl* p = followPortraits[k];
        if (k < list.size()) {
            const UserChallengePayload& e = list[k];
            // challenges_won is text in the record, so it goes through wonCount.
            p->Set(UserInfo{e.id, e.username, e.undo_buttons, wonCount(e.challenges_won), e.profile_image}, false, 1.f, 1.04f);
            p->node().setActive(true);
        } else {
            p->node().setActive(false);
        }
    }
    searchFriendButton->setActive(following);
}

void TopPlayersControl::OnSwitchContacts() {
    SoundManager::PlayClick();
    following = !following;
    showContacts();
}

// The tapped portrait supplies only an id; the full record is looked up in the list now on show.
// If the id is no longer there, the tap does nothing.
void TopPlayersControl::ShowContact(PortraitControl& control) {
    std::vector<UserChallengePayload>* list = currentList();
    if (!list) return;
    const std::int32_t id = control.ID();
    auto it = std::find_if(list->begin(), list->end(), [&](const UserChallengePayload& e) { return e.id == id; });
    if (it == list->end()) return;
    // A copy, because the follow handler and its later reply still need the record after the list
    // may have changed.
    const UserChallengePayload entry = *it;
    profileFrameControl->SetInfo(entry.id, entry.username, entry.profile_image, 0, 0, 0, entry.undo_buttons);
    // The one button serves every card, so the previous player's handler must go first; otherwise
    // a click would act on both players.
    card_.clear();
    AddRemoveButton->interactable = true;
    bool shown = true;
    if (following) {
        addRemoveLabel->setText("Unfollow");
        card_ += AddRemoveButton->onClick.subscribe([this, id] { unfollow(id); });
    } else {
        addRemoveLabel->setText("Follow");
        // Safe to dereference here: currentList returned a list, so the user exists and the
        // connections were created if absent.
        const auto& mine = Game::payload().user->connections->following;
        // A follower who is already followed gets no button, and the card is made shorter to
        // match.
        shown = std::none_of(mine.begin(), mine.end(), [&](const UserChallengePayload& e) { return e.id == id; });
        card_ += AddRemoveButton->onClick.subscribe([this, entry] { follow(entry); });
    }
    AddRemoveButton->node().setActive(shown);
    profileFrameControl->SetFrameHeight(shown ? ProfileFrameControl::kHeightWithButton
                                              : ProfileFrameControl::kHeightWithoutButton);
    profileFrame->setActive(true);
}

void TopPlayersControl::unfollow(std::int32_t id) {
    SoundManager::PlayClick();
    AddRemoveButton->interactable = false;
    // The reply can come after the strip is gone. The weak pointer covers a freed object, and the
    // flag covers one already destroyed on screen but still in memory.
    std::weak_ptr<bool> alive = alive_;
    Connection::UnFollow(id, [this, alive, id](ConnectionResponse r) {
        if (auto a = alive.lock(); !a || !*a) return;
        // With no data the payload is left alone and the button works again, so the player can
        // retry.
        if (!r.hasData()) {
            AddRemoveButton->interactable = true;
            return;
        }
        auto& user = Game::payload().user;
        if (user && user->connections) {
            auto& list = user->connections->following;
            list.erase(std::remove_if(list.begin(), list.end(), [id](const UserChallengePayload& e) { return e.id == id; }),
                       list.end());
        }
        HideCard();
        showContacts();
    });
}

// The button is disabled while the request runs, so a second click cannot send it twice. After
// success it stays disabled and the card stays open; ShowContact enables it for the next card.
void TopPlayersControl::follow(const UserChallengePayload& entry) {
    SoundManager::PlayClick();
    AddRemoveButton->interactable = false;
    std::weak_ptr<bool> alive = alive_;
    Connection::Follow(entry.id, [this, alive, entry](ConnectionResponse r) {
        if (auto a = alive.lock(); !a || !*a) return;
        if (!r.hasData()) {
            AddRemoveButton->interactable = true;
            return;
        }
        auto& user = Game::payload().user;
        if (user) {
            if (!user->connections) user->connections.emplace();
            auto& mine = user->connections->following;
            // Checked again on arrival, since the list may have gained this player while the
            // request was under way.
            if (std::none_of(mine.begin(), mine.end(), [&](const UserChallengePayload& e) { return e.id == entry.id; }))
                mine.push_back(entry);
        }
    });
}

void TopPlayersControl::HideCard() {
    card_.clear();
    profileFrame->setActive(false);
}

void TopPlayersControl::OnChallengeButton() {
    SoundManager::PlayClick();
    // Taken from the card before it closes, then passed on by value to the challenge.
    const UserInfo user = profileFrameControl->GetUserInfo();
    HideCard();
    HomeHooks::ChallengeUser(user);
}

void TopPlayersControl::OnSearchFriendButton() {
    SoundManager::PlayClick();
    // Opened only for finding and following players: there is no row setup, picking does nothing,
    // and the challenge button is off.
    SearchUser::Search({}, [](const UserChallengePayload&, scene::Node*) {}, false);
}

void TopPlayersControl::OnProfileButton() {
    // The strip's own portrait of the player opens the profile screen like the bar's.
    ProfileScreenControl::OpenFromHome();
}

}  // namespace zorvex::home
