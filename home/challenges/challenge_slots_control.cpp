/*
 * Keeps a row of slots in step with a sorted list of challenge records and turns taps on them into
 * dialogs. The static entry points act on the single live row held in `instance` and do nothing
 * without one. Records come in through them, Refresh() sorts the list and writes its front onto
 * the slots, and pictures arrive later through callbacks. A tap goes from the slot to the row,
 * which looks the record up again by id and picks the dialog. An answer given there travels to the
 * server, and its response changes the record and redraws the row.
 */
#include "home/challenges/challenge_slots_control.h"

#include <algorithm>
#include <charconv>

#include "app/dialogs/button_control.h"
#include "app/dialogs/popup_content.h"
#include "app/dialogs/popup_window_control.h"
#include "app/sound/sound_manager.h"
#include "app/widgets/portrait_control.h"
#include "game/session/game.h"
#include "home/challenges/challenge_control.h"
#include "home/challenges/challenge_pictures.h"
#include "home/challenges/challenge_refusal.h"
#include "home/neighbours.h"
#include "home/profile/profile_screen_control.h"
#include "net/connection/connection.h"
#include "net/image/image_loader.h"
#include "platform/log.h"
#include "platform/scene/layout_file.h"
#include "platform/scene/pictures.h"

namespace zorvex::home {
namespace {

// Gives 0 while no user record is loaded.
std::int32_t myId() { return Game::payload().user ? Game::payload().user->id : 0; }

// The whole text must be a number that fits an int, otherwise the wager counts as 0: "12" gives
// 12, while "12a", "" and an overflowing number give 0.
int wagerOf(const std::string& text) {
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return ec == std::errc() && end == text.data() + text.size() ? n : 0;
}

// The other party of `c` as the player sees it.
const std::optional<UserChallengePayload>& otherOf(const ChallengeActivePayload& c) {
    // The result is a reference into `c`, so the record must outlive it.
    return c.challenger_id == myId() ? c.opponent : c.challenger;
}

// An empty result means there is no picture to ask for; Refresh() then leaves the placeholder in
// place.
std::string pictureRequest(const std::optional<UserChallengePayload>& u) {
    return u ? ChallengePictureRequest(u->id, u->profile_image) : std::string();
}

std::string spriteOf(const std::string& req, const PortraitPicture& picture) { return ChallengePictureSprite(req, picture); }

// Sets the row's screens slot while the row exists.
class Screens final : public ChallengeScreens {
public:
    void SetActiveChallenges(const std::vector<ChallengeActivePayload>& c) override {
        ChallengeSlotsControl::SetActiveChallenges(c);
    }
    void SetSuggestions(const std::vector<UserChallengePayload>& users) override {
        ChallengeControl::SetSuggestions(users);
    }
    void SetParent(scene::Node* parent) override { ChallengeSlotsControl::SetParent(parent); }
};

}  // namespace

// ---- one slot

void ChallengeSlotControl::registerType() {
    scene::ComponentRegistry::addController<ChallengeSlotControl>("ChallengeSlotControl");
}

void ChallengeSlotControl::bind() {
    // Set(), SetLabel(), SetChallenge() and Clear() call this too, so a slot works whether or not
    // awake() has run. The guard also keeps the click from being subscribed twice.
    if (pivotTrans) return;
    pivotTrans = &node();
    plusImage = node().getComponent<scene::Image>();
    scene::Node* frame = bindChild(kLabel);
    labelImage = frame->getComponent<scene::Image>();
    label = frame->getComponentInChildren<scene::Text>(true);
    portraitObj = bindChild(kPortrait);
    portraitImage = portraitObj->getComponent<scene::Image>();
    if (auto* b = node().getComponent<scene::Button>()) events_ += b->onClick.subscribe([this] { OnClick(); });
}

void ChallengeSlotControl::awake() {
    bind();
    // Slots start invisible; the row's update() grows them to size.
    pivotTrans->transform().localScale = {0, 0};
}

void ChallengeSlotControl::Set(std::function<void()> addCallback,
                               std::function<void(ChallengeSlotControl&)> profileCallback) {
    bind();
    onAddCallback = std::move(addCallback);
    onProfileCallback = std::move(profileCallback);
}

void ChallengeSlotControl::SetLabel(const std::string& text, scene::Color textColor, scene::Color frameColor) {
    bind();
    // The text is optional here, but the frame image is required.
    if (label) {
        label->setText(text);
        label->color = textColor;
    }
    labelImage->color = frameColor;
}

// Called twice for a challenge with a picture: first by Refresh() with the placeholder and an
// opacity, then by the picture callback with the sprite and -1, so the opacity set first survives.
void ChallengeSlotControl::SetChallenge(const std::string& id, const std::string& sprite, float alpha) {
    bind();
    ID = id;
    if (!sprite.empty()) portraitImage->sprite = sprite;
    labelImage->node().setActive(true);
    portraitObj->setActive(true);
    // The plus doubles as the slot's state: IsEmpty() reads whether it is enabled, so hiding it is
    // what sends later taps to the profile callback.
    if (plusImage) plusImage->setEnabled(false);
    if (alpha != -1) SetPortraitAlpha(alpha);
}

void ChallengeSlotControl::SetPortraitAlpha(float alpha) { portraitImage->color = portraitImage->color.withAlpha(alpha); }

// Undoes SetChallenge(), including the opacity, which could otherwise carry over from the last
// challenge. Enabling the plus again makes the slot count as empty.
void ChallengeSlotControl::Clear() {
    bind();
    ID.clear();
    if (plusImage) plusImage->setEnabled(true);
    portraitImage->sprite = ImageLoader::NO_WINNER_AVATAR;
    SetPortraitAlpha(1);
    labelImage->node().setActive(false);
    portraitObj->setActive(false);
}

void ChallengeSlotControl::OnClick() {
    if (IsEmpty()) {
        if (onAddCallback) onAddCallback();
    } else if (onProfileCallback) {
        onProfileCallback(*this);
    }
}

// ---- the row

void ChallengeSlotsControl::registerType() {
    // Registers the slot and ChallengeControl types as well, so one call covers the row and its
    // parts.
    ChallengeSlotControl::registerType();
    ChallengeControl::registerType();
    scene::ComponentRegistry::addController<ChallengeSlotsControl>("ChallengeSlotsControl");
}

void ChallengeSlotsControl::awake() {
    instance = this;
    scene::Node* first = node().findOptional("Slot0");
    if (!first) throw scene::SceneError("challenge slots: no Slot0");
    visibleSlots.push_back(first->getComponent<ChallengeSlotControl>());
    if (!visibleSlots[0]) throw scene::SceneError("challenge slots: Slot0 has no ChallengeSlotControl");
    // Slot0 is already in the list, so the loop starts at 1 and ends with exactly kMaxSlots
    // entries. update() indexes the list up to that count without checking.
    for (int i = 1; i < kMaxSlots; ++i) {
        scene::Node& made = scene::instantiate(*first, first->parent());
        made.setName("Slot" + std::to_string(i));
        made.transform().localScale = {0, 0};
        visibleSlots.push_back(made.getComponent<ChallengeSlotControl>());
    }
    // Runs after the copying, so each slot, the first included, gets its own callbacks and starts
    // out empty.
    for (ChallengeSlotControl* s : visibleSlots) {
        s->Set([this] { onAddSlot(); }, [this](ChallengeSlotControl& slot) { onSlotProfile(slot); });
        s->Clear();
    }
    popIn_ = SlotPopIn{};
    // The row keeps its own pointer to what it installs, so that onDestroy() can tell whether the
    // installed one is still its own.
    screens_ = std::make_shared<Screens>();
    ChallengeScreens::install(screens_);
    ProfileScreenControl::placeChallengeSlots = [](scene::Node& offset) { SetParent(&offset); };
}

// Handles a profile screen that already exists by now; the hook set in awake() lets that screen
// place the row itself.
void ChallengeSlotsControl::start() {
    // The row's place in the menu is the profile screen's, until another screen asks for it.
    if (ProfileScreenControl::instance && node().parent() != nullptr)
        if (scene::Node* offset = ProfileScreenControl::instance->node().findOptional(ProfileScreenControl::kSlots.path))
            SetParent(offset);
}

void ChallengeSlotsControl::onDestroy() {
    *alive_ = false;
    // A newer row may have taken over `instance`; the old one then leaves the shared hooks alone.
    if (instance == this) {
        instance = nullptr;
        // Only its own: a test or another screen may have taken the slot since.
        if (&ChallengeScreens::current() == screens_.get()) ChallengeScreens::install(nullptr);
        ProfileScreenControl::placeChallengeSlots = nullptr;
    }
}

// Writes scales only while the pop-in runs, so afterwards the slots keep the last scale written
// here.
void ChallengeSlotsControl::update() {
    if (!popIn_.running()) return;
    popIn_.step(static_cast<float>(deltaTime()));
    for (int i = 0; i < kMaxSlots; ++i) {
        const float s = popIn_.scale(i);
        visibleSlots[static_cast<std::size_t>(i)]->pivotTrans->transform().localScale = {s, s};
    }
}

// Appends the batch to the records already held. Without a row the batch is dropped, not kept for
// a later one.
void ChallengeSlotsControl::SetActiveChallenges(const std::vector<ChallengeActivePayload>& challenges) {
    if (!instance) return;
    instance->slots.insert(instance->slots.end(), challenges.begin(), challenges.end());
    instance->Refresh();
}

void ChallengeSlotsControl::AddActiveSlot(const ChallengeActivePayload& challenge) {
    if (!instance) return;
    instance->slots.push_back(challenge);
    instance->Refresh();
}

void ChallengeSlotsControl::SetParent(scene::Node* parent) {
    if (!instance || !parent) return;
    scene::Node& row = instance->node();
    row.setParent(parent);
    auto& t = row.transform();
    // Read before the reset below, which wipes the whole transform; the height is the only value
    // carried over to the new parent.
    const float height = t.sizeDelta.y;
    t = scene::RectTransform{};
    // With a parent 1000 wide the anchors span 600, and the extra 400 below makes the row 1000
    // wide. Both vertical anchors are 0.5, so the height does not depend on the parent.
    t.anchorMin = {0.2f, 0.5f};
    t.anchorMax = {0.8f, 0.5f};
    // Left offset -200 and right offset 200: 400 wider than the anchors' span, centred.
    t.sizeDelta = {400, height};
}

// Sorting moves the records within `slots`, so no pointer or reference into the list may be used
// across this call.
void ChallengeSlotsControl::Refresh() {
    SortByPriority(slots);
    // Looks at all the records, not only those that fit on the slots.
    refundCheck_.look(slots, myId());
    const std::size_t n = std::min<std::size_t>(slots.size(), kMaxSlots);
    for (std::size_t i = 0; i < n; ++i) {
        const ChallengeActivePayload& c = slots[i];
        ChallengeSlotControl* slot = visibleSlots[i];
        const SlotState s = SlotStateFor(c, myId(), colours);
        slot->SetLabel(s.label, s.text, s.frame);
        // The slot shows the challenge at once; its picture follows when it arrives.
        slot->SetChallenge(c.id, ImageLoader::NO_WINNER_AVATAR, s.alpha);
        const std::string req = pictureRequest(otherOf(c));
        if (req.empty()) continue;
        std::weak_ptr<bool> alive = alive_;
        // The callback takes copies of the id and the request, because `c` refers into a list that
        // may be sorted or grown before the picture arrives.
        const std::string id = c.id;
        ImageLoader::LoadImage(req, [alive, slot, id, req](PortraitPicture picture) {
            // A later Refresh() may have given this slot to another challenge. If A was in slot 0
            // and B now sorts ahead of it, A's late picture finds B's id here and is dropped; that
            // same Refresh() asked again for A in its new slot.
            if (alive.expired() || slot->ID != id) return;
            // An empty sprite leaves the placeholder, and -1 leaves the opacity chosen for the
            // state.
            slot->SetChallenge(id, spriteOf(req, picture), -1);
        });
    }
}

// Finds only records that are on a slot; one sorted past the last slot gives null. The pointer
// holds until `slots` is next changed or sorted.
const ChallengeActivePayload* ChallengeSlotsControl::shown(const std::string& id) const {
    const std::size_t n = std::min<std::size_t>(slots.size(), kMaxSlots);
    for (std::size_t i = 0; i < n; ++i)
        if (slots[i].id == id) return &slots[i];
    return nullptr;
}

void ChallengeSlotsControl::onAddSlot() {
    SoundManager::PlayClick();
    if (openSearch) openSearch();
}

// The first matching case wins. Another player's open request is taken before the expiry test, so
// the later "REQUESTED" case is reached only by the player's own request.
void ChallengeSlotsControl::onSlotProfile(ChallengeSlotControl& slot) {
    const ChallengeActivePayload* c = shown(slot.ID);
    if (!c) return;
    const bool mine = c->challenger_id == myId();
    if (c->status == "REQUESTED" && !mine) {
        SoundManager::PlayClick();
        ChallengeAlert(c->id, wagerOf(c->undo_wager), c->challenger ? c->challenger->ToUserInfo() : UserInfo{});
    } else if (IsExpired(*c)) {
        SoundManager::PlayClick();
        PopupWindowControl::ShowSimpleDialog(kChallengeTitle, ExpiredMessage(*c, myId()), [] { SoundManager::PlayClick(); },
                                             {}, PopupWindowControl::NONE);
    } else if (IsSettledTie(*c)) {
        SoundManager::PlayClick();
        PopupWindowControl::ShowSimpleDialog(kChallengeTitle, TieMessage(*c, myId()), [] { SoundManager::PlayClick(); }, {},
                                             PopupWindowControl::NONE);
    } else if (c->status == "REQUESTED" || c->status == "DECLINED") {
        // The player's own pending request, or a declined challenge, has no dialog to open; the
        // tap only gets a sound.
        SoundManager::PlayClip(Clip::TileDeselect, 1);
    } else {
        SoundManager::PlayClick();
        ShowChallengePlay(c->id);
    }
}

void ChallengeSlotsControl::ChallengeAlert(const std::string& challengeId, int undoWager, const UserInfo& opponent) {
    if (!instance) return;
    std::weak_ptr<bool> alive = instance->alive_;
    const std::string req = ChallengePictureRequest(opponent.ID, opponent.imageFilename);
    // Holds copies of the arguments, since it may run after this method has returned. The dialog
    // opens only once the picture request is answered, or at once when there is nothing to
    // request.
    auto open = [alive, challengeId, undoWager, opponent](std::string sprite) {
        if (alive.expired()) return;
        PopupWindowControl::ShowChallengeAlert(
            std::move(sprite), opponent.name, kAwaits, undoWager,
            [challengeId] {
                Log::log("Acepted");
                SoundManager::PlayClick();
                // The answer goes through the row that exists at the moment of the tap, and is not
                // sent if there is none.
                if (instance) instance->answer(challengeId, true);
            },
            [challengeId] {
                Log::log("Declined");
                SoundManager::PlayClick();
                if (instance) instance->answer(challengeId, false);
            },
            {}, {}, PopupWindowControl::NONE);
    };
    if (req.empty()) {
        open(ImageLoader::NO_WINNER_AVATAR);
        return;
    }
    ImageLoader::LoadImage(req, [open, req](PortraitPicture picture) { open(spriteOf(req, picture)); });
}

void ChallengeSlotsControl::answer(const std::string& id, bool accept) {
    std::weak_ptr<bool> alive = alive_;
    // Serves both accepting and declining; `accept` is captured to tell ApplyAnswer() which one
    // the response belongs to.
    auto done = [alive, accept, challengeId = id](ConnectionResponse r) {
        if (alive.expired() || !instance) return;
        if (!r.hasData()) {
            // The refusal handler may hand back a newer, expired record, which then replaces the
            // one in the row. The false result reports that the row is gone.
            ExplainRefusedAnswer(challengeId, r.message, kChallengeTitle, [alive](const ChallengeActivePayload* expired) {
                if (alive.expired() || !instance) return false;
                if (expired) instance->ReplaceChallenge(*expired);
                return true;
            });
            return;
        }
        // The pointer form of any_cast gives null on another type instead of throwing, so a
        // response that holds no string changes nothing.
        const auto* id = std::any_cast<std::string>(&r.data);
        if (id) instance->ApplyAnswer(*id, accept);
    };
    if (accept)
        Connection::AcceptChallenge(id, done);
    else
        Connection::DeclineChallenge(id, done);
}

void ChallengeSlotsControl::ReplaceChallenge(const ChallengeActivePayload& challenge) {
    for (auto& c : slots)
        if (c.id == challenge.id) c = challenge;
    Refresh();
}

void ChallengeSlotsControl::ApplyAnswer(const std::string& id, bool accepted) {
    ChallengeSlotControl* slot = nullptr;
    for (ChallengeSlotControl* s : visibleSlots)
        if (s->ID == id) slot = s;
    ChallengeActivePayload* record = nullptr;
    for (auto& c : slots)
        if (c.id == id) record = &c;
    // Both lookups come before the first change, so an id missing from either leaves status and
    // balance untouched.
    if (!slot || !record) return;
    record->status = accepted ? "ACTIVE" : "DECLINED";
    // The server holds the opponent's wager from the acceptance on, as the challenger's from the
    // request: the balance shown until the next user record must not count it.
    if (accepted) Game::setUserUndos(std::max(0, Game::userUndos() - wagerOf(record->undo_wager)));
    const SlotState s = SlotStateFor(*record, myId(), colours);
    slot->SetLabel(s.label, s.text, s.frame);
    // The new status can change the sort order, so the whole row is written again. `record` must
    // not be used after this.
    Refresh();
}

void ChallengeSlotsControl::ShowChallengePlay(const std::string& id) {
    const ChallengeActivePayload* c = shown(id);
    if (!c) return;
    // A copy, because the button's action runs later, when the list may have been sorted again.
    const ChallengeActivePayload record = *c;
    const ChallengeSides s = SidesOf(record, myId());
    const bool play = CanPlayRound(record, myId());
    const auto& other = otherOf(record);
    // When no round can be played, the button only clicks.
    auto action = [play, record] {
        SoundManager::PlayClick();
        if (play && playChallenge) playChallenge(record.id, record);
    };
    DialogHandle h = PopupWindowControl::ShowChallengePlay(action, PopupWindowControl::NONE);
    // The dialog's sides: the player ("Me") and the other party, their undos and total scores.
    startRoutine([](DialogHandle handle, ChallengeSides sides, bool canPlay, std::string wager,
                    std::optional<UserChallengePayload> them) -> Routine {
        co_await handle;
        PopupWindow* w = handle.window();
        // The window can only be asked for after the wait, and may be missing even then.
        if (!w || !w->popupContent) co_return;
        if (!canPlay && w->button1) w->button1->setText("Okay");
        PopupContent& content = *w->popupContent;
        content.SetPlayer("Me", std::to_string(Game::userUndos()), std::to_string(sides.myScore), {});
        content.SetChallenger(0, them ? them->username : std::string(), them ? std::to_string(them->undo_buttons) : "0",
                              std::to_string(sides.theirScore), {});
        content.SetChallengeUndos(wager);
        content.challengePlayRounds.setText(std::to_string(sides.myRounds) + " - " + std::to_string(sides.theirRounds));
    }(h, s, play, record.undo_wager, other));
}

}  // namespace zorvex::home
