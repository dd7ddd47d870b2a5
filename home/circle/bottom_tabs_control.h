#pragma once
// The menu's bottom tab bar: four tabs switching the menu between home, leaderboard, contacts
// and account content, a highlight sliding under the chosen tab and its icon at full size.
//
// Parts: "Buttons" (a HorizontalLayoutGroup, one Button per tab), "Selector", "Contents" (one
// icon holder per tab, each with an "Icon"). The contents it switches are named in the layout by
// their paths from the canvas ("homeContent", "homeTitle", "leaderboardContent",
// "contactContent", "accountContent"); one the menu does not have is left alone.
#include <array>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::home {

class BottomTabsControl : public scene::Behaviour {
public:
    static constexpr const char* kPrefab = "Prefabs/BottomTabs";
    static constexpr scene::BoundChild kButtons{"Buttons", "HorizontalLayoutGroup"};
    static constexpr scene::BoundChild kSelector{"Selector"};
    static constexpr scene::BoundChild kContents{"Contents"};
    static constexpr std::array kBoundChildren{kButtons, kSelector, kContents};
    static constexpr float kIconScale = 1.f, kOtherIconScale = 0.825f;
    static void registerType();

    std::vector<scene::Node*> buttons;
    scene::Node* selector = nullptr;
    std::vector<scene::Node*> contents;
    scene::Node* homeContent = nullptr;
    scene::Node* homeTitle = nullptr;
    scene::Node* leaderboardContent = nullptr;
    scene::Node* contactContent = nullptr;
    scene::Node* accountContent = nullptr;
    int selectedTab = -1;
    float baseTabWidth = 0;
    float timer = 0;

    void SelectTab(int index);
    void OnClick(scene::Node& button);

    void configure(const json& values) override;
    void awake() override;
    void onEnable() override;
    void update() override;

private:
    void placeHolders();
    void scaleIcons();
    // The button's centre in the bar's own coordinates.
    float centreOf(const scene::Node& button) const;
    std::string paths_[5];
    EventTokens events_;
};

}  // namespace zorvex::home
