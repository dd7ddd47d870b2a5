#pragma once
// The leaderboard panel of the home screen: five tabs (Friends, Daily, Weekly, Global, Super), a
// header value with the player's score of the day, the list area and the top-players strip. The
// Daily tab holds the past daily winners the menu hands over; the Friends tab switches the strip
// to the follow lists. Tabs blink their captions in turn, and a slider glides under the chosen tab.
//
// Parts below the panel's node: "Tabs/<Friends|Daily|Weekly|Global|Super>" (buttons, each with
// "Tab/Title" and "Tab/Value" holding a label whose text is a template with "{0}"), optional
// "Tabs/TabSlide", "Frame/Header/Value", "Frame/Lists/<tab name>" (a LeaderboardListControl, for
// the tabs that have a list), optional "Frame/Lists/Friends" (shown over the board while the
// friends tab is chosen) and "Frame/Lists/PlayerRow" (the pinned own-row).
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "home/leaderboards/leaderboard_list_control.h"
#include "platform/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::home {

enum class LeaderboardType { Daily = 0, Weekly = 1, Global = 2, Super = 3 };
const char* Name(LeaderboardType type);
// A tab button's name as a type, ignoring case; none for "Friends" or anything else.
std::optional<LeaderboardType> ParseLeaderboardType(std::string_view name);

struct TabColor {
    scene::Color title, value, frame;
};

struct LeaderboardTab {
    int value = 0;  // the tab's amount times 100
    LeaderboardListControl* list = nullptr;
    scene::Node* button = nullptr;
    scene::Node* tab = nullptr;
    scene::Text* titleLabel = nullptr;
    scene::Text* valueLabel = nullptr;
    scene::Image* valueImage = nullptr;
    std::string text;  // the caption template as laid out

    void Show(const TabColor& colors, bool showList, bool playSound);
    void Hide(const TabColor& colors);
    // Fills the list with `users` and the winner; the caption shows `amount`'s whole part in
    // "{0}" (none: the template unchanged).
    void Set(const std::vector<LeaderboardEntryPayload>& users, const LeaderboardListControl::Winner& winner,
             const std::optional<std::string>& amount);
};

class LeaderboardControl : public scene::Behaviour {
public:
    static constexpr scene::BoundChild kLists{"Frame/Lists"};
    static constexpr scene::BoundChild kHeaderValue{"Frame/Header/Value", "Text"};
    static constexpr scene::BoundChild kTabs{"Tabs"};
    static constexpr scene::BoundChild kPlayerRow{"Frame/Lists/PlayerRow", {}, true};
    static constexpr std::array kBoundChildren{kLists, kHeaderValue, kTabs, kPlayerRow};
    static constexpr std::array<const char*, 5> kTabNames{"Friends", "Daily", "Weekly", "Global", "Super"};

    static LeaderboardControl* instance;

    TabColor tabSelect{scene::Color::white(), scene::Color::rgba8(254, 227, 0), scene::Color::rgba8(20, 95, 168)};
    TabColor tabDeselect{scene::Color::rgba8(191, 230, 255), scene::Color::rgba8(191, 230, 255),
                         scene::Color::rgba8(10, 61, 112)};
    scene::Text* jackpotValue = nullptr;
    scene::Node* entryTrans = nullptr;
    scene::Node* entryParent = nullptr;
    LeaderboardRowControl* entryControl = nullptr;
    scene::Node* targetTrans = nullptr;
    LeaderboardTab friends, daily, weekly, global, super;
    scene::Node* tabSlide = nullptr;
    scene::Node* currentTab = nullptr;
    LeaderboardType currentTabType = LeaderboardType::Daily;
    LeaderboardType currentLeaderboardTabType = LeaderboardType::Weekly;

    // Static forms act on the panel and do nothing without it.
    static void Show(LeaderboardType tabType, bool playSound);
    static void SetList(LeaderboardType type, const std::vector<LeaderboardEntryPayload>& users,
                        const LeaderboardListControl::Winner& winner, const std::optional<std::string>& value);
    static void RefreshTopPlayers();
    // The feed's weekly and all-time boards on the Weekly and Global tabs, their captions the
    // prizes of the feed.
    static void SetBoards(const LeaderboardsPayload& boards);
    static void SetTotalScore(long long dailyScore);

    void ShowTab(LeaderboardType tabType, bool playSound);
    // A tab button was tapped.
    void ShowTab(scene::Node& button);
    LeaderboardTab* tabOf(LeaderboardType type);
    LeaderboardTab& friendsTab() { return friends; }
    // The tab whose caption blink is running now (for screens and tests): index in kTabNames.
    int blinkingTab() const { return blinking_; }

    void configure(const json& values) override;
    void awake() override;
    void start() override;
    void onEnable() override;
    void update() override;
    void onDestroy() override;

private:
    LeaderboardTab buildTab(const std::string& name);
    void refreshTopPlayers();
    Routine fitSlider();
    Routine captionBlink(double delay);
    Routine blink(LeaderboardTab& tab, bool all);

    scene::Node* lists_ = nullptr;
    EventTokens events_;
    int blinking_ = -1;
    bool pinned_ = false;
    scene::Node* friendsPanel_ = nullptr;  // "Frame/Lists/Friends": what the friends tab shows  // the chosen board lists the player: the own-row sticks to its edge
};

}  // namespace zorvex::home
