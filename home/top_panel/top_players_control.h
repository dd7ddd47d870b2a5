#pragma once
// The strip above the leaderboard. First view: the player ("Me"), today's leader ("TopLeader")
// and the last daily winner ("LastWinner"), with the points the player needs for first place.
// Second view: up to ten players the player follows, or the player's followers, a switch
// between the two, the user search, and a profile card to follow, unfollow or challenge.
// Layout: "Prefabs/TopPlayers" (the top panel holds one).
//
// Parts (under the strip's node): "Strip/Players" with "Me", "TopLeader", "LastWinner"
// (PortraitControls) and "Message", optionally "FriendsButton"; "Strip/Friends" with "Title",
// "Users", "Switch", optionally "Back", and "Circles/List" (a scroll list whose content holds the
// follow-portrait template first and the search button "SearchFriend" last); "ProfileFrame" (the
// card: a ProfileFrameControl with "Button" and its "Button/Label", "Challenge" and "Close"). The
// card is an overlay of the whole screen: it moves to the root of the strip's canvas when the
// strip is built, wherever the menu placed the strip.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/portrait_control.h"
#include "home/profile/profile_frame_control.h"
#include "net/records/user_payload.h"
#include "platform/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::home {

class TopPlayersControl : public scene::Behaviour {
public:
    static constexpr scene::BoundChild kPlayers{"Strip/Players"};
    static constexpr scene::BoundChild kMe{"Strip/Players/Me", "PortraitControl"};
    static constexpr scene::BoundChild kTopLeader{"Strip/Players/TopLeader", "PortraitControl"};
    static constexpr scene::BoundChild kLastWinner{"Strip/Players/LastWinner", "PortraitControl"};
    static constexpr scene::BoundChild kMessage{"Strip/Players/Message", "Text"};
    static constexpr scene::BoundChild kFriendsButton{"Strip/Players/FriendsButton", "Button", true};
    static constexpr scene::BoundChild kFriends{"Strip/Friends"};
    static constexpr scene::BoundChild kTitle{"Strip/Friends/Title", "Text"};
    static constexpr scene::BoundChild kUsers{"Strip/Friends/Users", "Text"};
    static constexpr scene::BoundChild kSwitch{"Strip/Friends/Switch", "Button"};
    static constexpr scene::BoundChild kBack{"Strip/Friends/Back", "Button", true};
    static constexpr scene::BoundChild kCircles{"Strip/Friends/Circles"};
    static constexpr scene::BoundChild kList{"Strip/Friends/Circles/List", "ScrollRect"};
    static constexpr scene::BoundChild kCard{"ProfileFrame", "ProfileFrameControl"};
    static constexpr scene::BoundChild kCardButton{"ProfileFrame/Button", "Button"};
    static constexpr scene::BoundChild kCardLabel{"ProfileFrame/Button/Label", "Text"};
    static constexpr scene::BoundChild kCardChallenge{"ProfileFrame/Challenge", "Button"};
    static constexpr scene::BoundChild kCardClose{"ProfileFrame/Close", "Button"};
    static constexpr std::array kBoundChildren{kPlayers, kMe,     kTopLeader, kLastWinner, kMessage, kFriendsButton,
                                               kFriends, kTitle,  kUsers,     kSwitch,     kBack,    kCircles,
                                               kList,    kCard,   kCardButton, kCardLabel, kCardChallenge, kCardClose};
    static constexpr const char* kPrefab = "Prefabs/TopPlayers";
    static constexpr int kFollowPortraits = 10;
    static constexpr const char* kFirstPlace = "Congratulations! You are in first place!";
    static void registerType();

    static inline TopPlayersControl* instance = nullptr;

    scene::Node* playersGroup = nullptr;
    scene::Node* friendsGroup = nullptr;
    scene::Node* circlesGroup = nullptr;
    scene::ScrollRect* scrollRect = nullptr;
    PortraitControl* me = nullptr;
    PortraitControl* topLeader = nullptr;
    PortraitControl* lastWinner = nullptr;
    scene::Text* titleLabel = nullptr;
    scene::Text* usersLabel = nullptr;
    scene::Text* message = nullptr;
    scene::Node* circleUserPrefab = nullptr;
    scene::Node* searchFriendButton = nullptr;
    scene::Node* profileFrame = nullptr;
    ProfileFrameControl* profileFrameControl = nullptr;
    scene::Button* AddRemoveButton = nullptr;
    scene::Text* addRemoveLabel = nullptr;
    bool following = true;
    std::vector<PortraitControl*> followPortraits;

    static void ShowTopPlayers();
    static void ShowContacts();
    static void HideAll();
    static void SetMyPlayer(const UserInfo& user);
    static void SetTopLeader(const UserInfo& user);
    static void SetTopLeader(const std::optional<std::string>& url, const std::string& username,
                             std::optional<double> score, const std::optional<std::string>& format);
    static void SetTopLeaderPicture(const std::string& img, const std::string& username, std::optional<double> score,
                                    const std::optional<std::string>& format);
    static void SetLastWinner(const std::optional<std::string>& url, const std::string& username,
                              std::optional<double> score, const std::optional<std::string>& format);
    static void SetLastWinnerPicture(const std::string& img, const std::string& username, std::optional<double> score,
                                     const std::optional<std::string>& format);
    static void SetDifference();
    static bool IsFollowingListVisible();
    // The line about first place for a leader's and the player's points (ids decide "first").
    static std::string DifferenceText(std::int32_t leaderId, std::int64_t leaderPoints, std::int32_t myId,
                                      std::int64_t myPoints);

    void OnSwitchContacts();
    void ShowContact(PortraitControl& control);
    void OnSearchFriendButton();
    void OnChallengeButton();
    void OnProfileButton();
    void HideCard();

    void awake() override;
    void onDestroy() override;

private:
    std::vector<UserChallengePayload>* currentList() const;
    void showContacts();
    void follow(const UserChallengePayload& entry);
    void unfollow(std::int32_t id);

    EventTokens events_;
    EventTokens card_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zorvex::home
