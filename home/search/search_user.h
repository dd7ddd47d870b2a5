#pragma once
// The user search ("Prefabs/SearchUserCanvas"), made on demand and destroyed when closed: a
// term of at least 3 characters is sent to the server, one row per player found; a tapped row
// shows the player's card, from which the player is followed or, in challenge mode, picked as
// the opponent.
//
// Parts: "Window/InputField", "Window/Message", "Window/SearchButton", "Window/CloseButton",
// "Window/List" (scroll list; its content's first child is the row template, "LoadingLabel" in
// its viewport), "Profile" (the card: a ProfileFrameControl with "FollowButton", "Challenge" and
// "Close").
#include <array>
#include <functional>
#include <vector>

#include "home/profile/profile_frame_control.h"
#include "net/records/user_payload.h"
#include "platform/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::home {

class SearchUser : public scene::Behaviour {
public:
    static constexpr const char* kPrefab = "Prefabs/SearchUserCanvas";
    static constexpr scene::BoundChild kInput{"Window/InputField", "InputField"};
    static constexpr scene::BoundChild kMessage{"Window/Message", "Text"};
    static constexpr scene::BoundChild kSearch{"Window/SearchButton", "Button"};
    static constexpr scene::BoundChild kClose{"Window/CloseButton", "Button"};
    static constexpr scene::BoundChild kList{"Window/List", "ScrollRect"};
    static constexpr scene::BoundChild kLoading{"Window/List/Viewport/LoadingLabel"};
    static constexpr scene::BoundChild kProfile{"Profile", "ProfileFrameControl"};
    static constexpr scene::BoundChild kFollow{"Profile/FollowButton", "Button"};
    static constexpr scene::BoundChild kChallenge{"Profile/Challenge", "Button"};
    static constexpr scene::BoundChild kProfileClose{"Profile/Close", "Button"};
    static constexpr std::array kBoundChildren{kInput, kMessage, kSearch,    kClose,     kList,
                                               kLoading, kProfile, kFollow, kChallenge, kProfileClose};
    static constexpr const char* kTooShort = "Enter a minimum of 3 characters to search";
    static constexpr int kSortingOrder = 110;
    static void registerType();

    using InitCallback = std::function<void(scene::Node& row)>;
    using Callback = std::function<void(const UserChallengePayload& user, scene::Node* row)>;

    static inline SearchUser* instance = nullptr;

    scene::Node* profile = nullptr;
    scene::Button* connectUserButton = nullptr;
    scene::Node* challengeButton = nullptr;
    ProfileFrameControl* profileFrameControl = nullptr;
    scene::Node* userContainer = nullptr;
    scene::Node* userPrefab = nullptr;
    scene::Node* loadingLabel = nullptr;
    InitCallback initCallback;
    Callback callback;
    std::vector<UserChallengePayload> list;
    scene::Node* selected = nullptr;
    std::optional<UserChallengePayload> selectedUserData;
    scene::InputField* inputField = nullptr;
    scene::Text* message = nullptr;

    // Opens the screen (made once) with the two actions; the challenge button only in challenge mode.
    static void Search(InitCallback initCallback, Callback callback, bool canChallenge);
    static bool IsVisible();

    void onSearchButton();
    void onSelectButton();
    void OnFollowUser();
    void onCloseButton();
    void ShowProfile();
    void HideProfile();
    void onUserSelected(scene::Node& row);

    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void clearList();
    void addRow(const UserChallengePayload& record);

    EventTokens events_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zorvex::home
