#pragma once
// The challenge set-up: the dialog in which the player chooses a wager in undos against another
// player and sends the request. A wager is never above the player's undos (the buttons stop
// there, and the request is refused before it goes out). Without undos the dialog offers the
// undo shop instead. A request the server accepts shows at once as a "Requested" slot.
// Lives beside the challenge row (on "Prefabs/ChallengeSlots", whose "Suggestions" travel with
// the row wherever it is placed); while it exists, the suggested opponents, the top panel's
// challenge button and the user search opened from an empty slot open it.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "net/records/user_info.h"
#include "net/records/user_payload.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::home {

class ChallengeSuggestionControl;

// A suggested opponent on screen: its view and the player it shows.
struct SuggestionData {
    ChallengeSuggestionControl* suggestionControl = nullptr;
    UserInfo userInfo;
};

class ChallengeControl : public scene::Behaviour {
public:
    static constexpr const char* kNoUndos = "You don't have <b>Undos</b>.\nEarn more to challenge this user";
    static constexpr const char* kGetUndos = "Get Undos";
    static constexpr const char* kRemain = "\n\nRemain Undos: ";
    static constexpr const char* kTooHigh = "Your wager is more than the Undos you have.";
    static constexpr const char* kTitle = "Challenge";
    // The suggestion row with its caption, beside the slots; hidden while nobody is suggested.
    static constexpr scene::BoundChild kSuggestions{"Suggestions"};
    static constexpr std::array kBoundChildren{kSuggestions};
    static void registerType();

    static inline ChallengeControl* instance = nullptr;

    scene::Node* challengesRoot = nullptr;
    scene::Node* suggestionPrefab = nullptr;
    std::vector<SuggestionData> suggestions;
    int wagerAmount = 1;
    UserInfo opponentInfo;

    static void ChallengeUser(const UserInfo& user);
    // Rebuilds the suggestion row from the players the server suggests.
    static void SetSuggestions(const std::vector<UserChallengePayload>& users);
    void Set(const std::vector<UserChallengePayload>& users);
    // The user search in challenge mode; the player picked there is challenged.
    static void OpenSearch();
    // The wager buttons and the request, as the dialog's buttons call them.
    void WagerUp();
    void WagerDown();
    // Sends the request with the current wager; false (and nothing sent) when the player's undos
    // do not cover it.
    bool SendRequest();

    void awake() override;
    void onDestroy() override;

private:
    void onSuggestionSelected(ChallengeSuggestionControl& view);
    void removeSuggestion(std::int32_t userId);
    void openSetup();
    // The two players' pictures on the open set-up, as they arrive.
    void showPictures(const UserInfo& them);
    void refreshWager();
    int setupShown_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zorvex::home
