#pragma once
// The menu's friends panel: the player's referral code, a field to add a friend by that friend's
// code, a button that shares an invitation through the device's share sheet, the friends list
// (the player who referred the player marked and first), and two tabs.
//
// Parts: "Message" (the hint), "Code/InputField", "Code/AddButton", "ShareButton",
// "ReferralLabel", "Tabs/Followers" and "Tabs/Following" (buttons), "Tabs/Selector" (the tab
// indicator, mirrored for the second tab), "List1" (a LeaderboardListControl: the friends) and
// "List2" (the second tab's page, laid out in the scene).
#include <array>
#include <memory>
#include <string>

#include "platform/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::home {

class LeaderboardListControl;

class ContactsControl : public scene::Behaviour {
public:
    static constexpr scene::BoundChild kMessage{"Message", "Text"};
    static constexpr scene::BoundChild kInput{"Code/InputField", "InputField"};
    static constexpr scene::BoundChild kAdd{"Code/AddButton", "Button"};
    static constexpr scene::BoundChild kShare{"ShareButton", "Button"};
    static constexpr scene::BoundChild kReferral{"ReferralLabel", "Text"};
    static constexpr scene::BoundChild kFollowers{"Tabs/Followers", "Button"};
    static constexpr scene::BoundChild kFollowing{"Tabs/Following", "Button"};
    static constexpr scene::BoundChild kSelector{"Tabs/Selector"};
    static constexpr scene::BoundChild kList1{"List1", "LeaderboardListControl"};
    static constexpr scene::BoundChild kList2{"List2"};
    static constexpr std::array kBoundChildren{kMessage, kInput, kAdd, kShare, kReferral,
                                               kFollowers, kFollowing, kSelector, kList1, kList2};
    static void registerType();

    static constexpr const char* kTooShort = "Enter a minimum of 4 characters.";
    static constexpr const char* kInvalid = "Invalid referral code.\nPlease check the code and try again.";
    static constexpr const char* kOwnCode = "That is your own referral code.\nShare it with your friends instead.";
    static constexpr const char* kNoCodeYet = "Your referral code has not arrived yet.\nPlease try again in a moment.";
    static constexpr const char* kReferrerHeader = "Referrer by";
    static constexpr const char* kShareText = "Play now to try to win one of the Zorvex jackpots!";
    static constexpr scene::Color kWarningColor{0.75f, 0.15f, 0, 1};
    static constexpr scene::Color kReferrerColor{0.57f, 0.55f, 0, 1};

    static inline ContactsControl* instance = nullptr;

    scene::Text* message = nullptr;
    std::string msg;
    scene::Color msgColor;
    scene::InputField* inputField = nullptr;
    scene::Button* addButton = nullptr;
    scene::Button* shareButton = nullptr;
    scene::Text* referralLabel = nullptr;
    scene::Button* followerButton = nullptr;
    scene::Button* followingButton = nullptr;
    scene::Node* selector = nullptr;
    LeaderboardListControl* list1 = nullptr;
    scene::Node* list2 = nullptr;

    // The invitation's address: the invitation web address (a setting) + "app/?invite=" + code.
    static std::string InviteAddress(const std::string& referralCode);

    void AddFriend();
    void Share();
    void ShowFollowers();
    void ShowFollowing();
    void RefreshFriends();
    // An add-friend request is on its way (the add button waits for its answer).
    bool adding() const { return adding_; }

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void hint(const std::string& text, scene::Color color);
    void restoreHint();
    void onTyped(const std::string& text);
    void showTab(bool first);
    EventTokens events_;
    bool adding_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zorvex::home
