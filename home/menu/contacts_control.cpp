/*
 * Runs the friends panel: it listens to the widgets while enabled, fills the list from the friends
 * in the game payload and sends a typed code to the server. The payload is the list's source, so a
 * successful add stores the new friend there first and then rebuilds the rows from it. One hint
 * text carries both the scene's standing message and the warnings, and typing brings the standing
 * message back.
 */
#include "home/menu/contacts_control.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "app/settings/device_settings.h"
#include "app/sound/sound_manager.h"
#include "game/session/game.h"
#include "home/leaderboards/leaderboard_list_control.h"
#include "net/connection/connection.h"
#include "platform/log.h"
#include "platform/scene/layout_file.h"
#include "platform/share_sheet.h"
#include "platform/text/text.h"

namespace zorvex::home {
namespace {

// Takes each character as unsigned char because toupper is undefined for negative values, which
// plain char can hold for bytes outside ASCII.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Points into the live payload and is null while that has no user, so callers look it up afresh
// and test it instead of keeping it.
const FullUserPayload* user() {
    const Payload& p = Game::payload();
    return p.user ? &*p.user : nullptr;
}

}  // namespace

void ContactsControl::registerType() { scene::ComponentRegistry::addController<ContactsControl>("ContactsControl"); }

// Adds the slash only when a non-empty base lacks one: `site` and `site/` both give
// `site/app/?invite=ABCD` for the code ABCD.
std::string ContactsControl::InviteAddress(const std::string& referralCode) {
    std::string base = DeviceSettings::Load().inviteWebsite;
    if (!base.empty() && base.back() != '/') base.push_back('/');
    return base + "app/?invite=" + referralCode;
}

void ContactsControl::awake() {
    instance = this;
    message = bindChild(kMessage)->getComponent<scene::Text>();
    // The scene's own hint text and colour are saved before a warning can overwrite them;
    // restoreHint has no other source.
    msg = message->text();
    msgColor = message->color;
    inputField = bindChild(kInput)->getComponent<scene::InputField>();
    addButton = bindChild(kAdd)->getComponent<scene::Button>();
    shareButton = bindChild(kShare)->getComponent<scene::Button>();
    referralLabel = bindChild(kReferral)->getComponent<scene::Text>();
    followerButton = bindChild(kFollowers)->getComponent<scene::Button>();
    followingButton = bindChild(kFollowing)->getComponent<scene::Button>();
    selector = bindChild(kSelector);
    list1 = bindChild(kList1)->getComponent<LeaderboardListControl>();
    list2 = bindChild(kList2);
    list1->node().setActive(true);
    list2->setActive(false);
}

void ContactsControl::onDestroy() {
    *alive_ = false;
    // Another panel may have registered itself here since, and its pointer must survive this one's
    // end.
    if (instance == this) instance = nullptr;
}

// Subscriptions live in events_, which onDisable clears, so showing the panel again does not make
// one tap act twice. The list and the code are read again on each showing, since the payload may
// have changed meanwhile.
void ContactsControl::onEnable() {
    events_ += inputField->onValueChanged.subscribe([this](const std::string& text) { onTyped(text); });
    events_ += addButton->onClick.subscribe([this] { AddFriend(); });
    events_ += shareButton->onClick.subscribe([this] { Share(); });
    events_ += followerButton->onClick.subscribe([this] { ShowFollowers(); });
    events_ += followingButton->onClick.subscribe([this] { ShowFollowing(); });
    RefreshFriends();
    const FullUserPayload* u = user();
    referralLabel->setText("YOUR REFERRAL CODE: <color=white><b><size=130%>" + (u ? u->referral_code : std::string()) +
                           "</size></b></color>");
}

void ContactsControl::onDisable() { events_.clear(); }

void ContactsControl::onTyped(const std::string& text) {
    // Codes are upper case: what is typed shows so at once.
    const std::string up = upper(text);
    if (up != text) inputField->setTextWithoutNotify(up);
    restoreHint();
}

void ContactsControl::hint(const std::string& text, scene::Color color) {
    message->setText(text);
    message->color = color;
}

void ContactsControl::restoreHint() { hint(msg, msgColor); }

void ContactsControl::RefreshFriends() {
    const FullUserPayload* u = user();
    std::vector<LeaderboardEntryPayload> entries;
    std::int32_t referrer = 0;
    if (u && u->connections) {
        entries = u->connections->friendsData();
        referrer = u->connections->referrer;
    }
    // The player who referred the player comes first.
    bool referrerShown = false;
    if (referrer != 0) {
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const LeaderboardEntryPayload& e) { return e.user && e.user->id == referrer; });
        if (it != entries.end()) {
            // Moves the one entry to the front and keeps the others in order: A, B, R, C becomes
            // R, A, B, C.
            std::rotate(entries.begin(), it, it + 1);
            referrerShown = true;
        }
    }
    const std::vector<LeaderboardRowControl*>& rows = list1->Set(entries);
    // Rows are reused: a row that marked the referrer before is plain again.
    for (LeaderboardRowControl* row : rows) {
        if (row->nameHeader) row->nameHeader->node().setActive(false);
        if (row->frameImage) row->frameImage->color = row->frameColor;
    }
    if (!referrerShown) return;
    for (LeaderboardRowControl* row : rows) {
        if (row->node().activeSelf() && row->userId() == referrer) {
            row->SetNameHeader(kReferrerHeader, true, kReferrerColor);
            break;
        }
    }
}

void ContactsControl::AddFriend() {
    SoundManager::PlayClick();
    if (adding_) return;  // one request at a time: a second tap does not send the code again
    const std::string code(trimmed(inputField->text()));
    if (code.size() < 4) {
        hint(kTooShort, kWarningColor);
        return;
    }
    const FullUserPayload* u = user();
    // Both sides are upper-cased, so a difference in case does not hide a match. While the player
    // has no code yet, the check is skipped and the request goes out.
    if (u && !u->referral_code.empty() && upper(code) == upper(u->referral_code)) {
        hint(kOwnCode, kWarningColor);
        return;
    }
    inputField->setText(" ");
    adding_ = true;
    addButton->interactable = false;
    // The answer can come after the panel is gone. The weak pointer expires with alive_, so the
    // callback then returns before it touches a member.
    std::weak_ptr<bool> alive = alive_;
    Connection::AddFriend(code, [this, alive, code](ConnectionResponse r) {
        if (alive.expired()) return;
        adding_ = false;
        addButton->interactable = true;
        if (const auto* entry = r.dataAs<LeaderboardEntryPayload>()) {
            inputField->setText("");
            Payload& p = Game::payload();
            if (p.user) {
                if (!p.user->connections) p.user->connections.emplace();
                p.user->connections->AddFriend(*entry);
            }
            RefreshFriends();
            return;
        }
        // The field is refilled before the hint is set, because a text change that reaches onTyped
        // would put the standing hint back over the reason.
        inputField->setText(code);
        // The server's reason when it gave one (unknown, already a friend, too many tries).
        hint(r.message && !r.message->empty() ? *r.message : std::string(kInvalid), kWarningColor);
    });
}

void ContactsControl::Share() {
    SoundManager::PlayClick();
    const FullUserPayload* u = user();
    if (!u || u->referral_code.empty()) {
        hint(kNoCodeYet, kWarningColor);
        return;
    }
    ShareSheet::current().share({kShareText, InviteAddress(u->referral_code)}, [](ShareResult result, const std::string&) {
        Log::log(std::string("Share Sheet was closed. Result code: ") + ShareResultName(result));
    });
}

void ContactsControl::ShowFollowers() {
    SoundManager::PlayClick();
    showTab(true);
}

void ContactsControl::ShowFollowing() {
    SoundManager::PlayClick();
    showTab(false);
}

// Shows one page and hides the other. The indicator's x scale becomes 1 or -1, while y keeps the
// value it had.
void ContactsControl::showTab(bool first) {
    list1->node().setActive(first);
    list2->setActive(!first);
    scene::RectTransform& t = selector->transform();
    t.localScale = {first ? 1.f : -1.f, t.localScale.y};
}

}  // namespace zorvex::home
