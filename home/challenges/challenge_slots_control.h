#pragma once
// The row of five challenge slots on the home and profile screens. Each slot shows one of the
// player's challenges (the other player's picture and the state: "Requested", "NEW",
// "Declined", "Expired", "Your Turn", "Waiting", "WON", "LOSE") or, empty, a plus that opens the user
// search to challenge someone. A new challenge for the player ("NEW") opens the accept-or-decline
// dialog; one in play opens the round dialog.
// Layout: "Prefabs/ChallengeSlots": the row node (this controller) holding "Slot0", a slot with
// its own Image (the plus) and Button, "Pivot/Label" (an Image frame holding a Text) and
// "Pivot/Portrait" (an Image). The other four slots are copies of it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "home/challenges/challenge_rules.h"
#include "home/challenges/expired_refund.h"
#include "home/neighbours.h"
#include "net/records/challenge_payload.h"
#include "net/records/user_info.h"
#include "platform/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::home {

class ChallengeSlotControl : public scene::Behaviour {
public:
    static constexpr scene::BoundChild kLabel{"Pivot/Label", "Image"};
    static constexpr scene::BoundChild kPortrait{"Pivot/Portrait", "Image"};
    static constexpr std::array kBoundChildren{kLabel, kPortrait};
    static void registerType();

    std::string ID;
    scene::Node* pivotTrans = nullptr;
    scene::Image* plusImage = nullptr;
    scene::Text* label = nullptr;
    scene::Image* labelImage = nullptr;
    scene::Node* portraitObj = nullptr;
    scene::Image* portraitImage = nullptr;
    std::function<void()> onAddCallback;
    std::function<void(ChallengeSlotControl&)> onProfileCallback;

    void Set(std::function<void()> addCallback, std::function<void(ChallengeSlotControl&)> profileCallback);
    void SetLabel(const std::string& text, scene::Color textColor, scene::Color frameColor);
    // `sprite` empty keeps the current picture; alpha -1 keeps the current opacity.
    void SetChallenge(const std::string& id, const std::string& sprite, float alpha);
    void SetPortraitAlpha(float alpha);
    void Clear();
    void OnClick();
    bool IsEmpty() const { return plusImage && plusImage->enabled(); }

    void awake() override;

private:
    void bind();
    EventTokens events_;
};

class ChallengeSlotsControl : public scene::Behaviour {
public:
    static constexpr const char* kPrefab = "Prefabs/ChallengeSlots";
    static constexpr const char* kChallengeTitle = "Challenge";
    static constexpr const char* kAwaits = "This challenge awaits you";
    static void registerType();

    static inline ChallengeSlotsControl* instance = nullptr;

    std::vector<ChallengeActivePayload> slots;
    std::vector<ChallengeSlotControl*> visibleSlots;
    SlotColours colours;

    static void SetActiveChallenges(const std::vector<ChallengeActivePayload>& challenges);
    static void AddActiveSlot(const ChallengeActivePayload& challenge);
    static void SetParent(scene::Node* parent);
    static void ChallengeAlert(const std::string& challengeId, int undoWager, const UserInfo& opponent);

    // An answer to an acceptance (true) or a refusal of the challenge `id`: the record and its
    // slot take the new status; nothing changes when either is not on screen.
    void ApplyAnswer(const std::string& id, bool accepted);
    // Sorts the records and writes the first five onto the slots.
    void Refresh();
    // The server's newer record of a challenge in the row takes the old one's place.
    void ReplaceChallenge(const ChallengeActivePayload& challenge);
    // Opens the round dialog of a challenge in play (a round only when it is the player's turn).
    void ShowChallengePlay(const std::string& id);
    // Where an empty slot and a round leave the row (the user search, the game screen).
    static inline std::function<void()> openSearch;
    static inline std::function<void(const std::string&, const ChallengeActivePayload&)> playChallenge;

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void onSlotProfile(ChallengeSlotControl& slot);
    void onAddSlot();
    const ChallengeActivePayload* shown(const std::string& id) const;
    void answer(const std::string& id, bool accept);

    SlotPopIn popIn_;
    ExpiredRefundCheck refundCheck_;
    std::shared_ptr<ChallengeScreens> screens_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zorvex::home
