#pragma once
// An accordion list: one group per heading (a title, a name, the count of people and the sum of
// their amounts), one row per person (a leaderboard-style row). Tapping a group's header opens it and closes the others;
// an open group's body is as tall as its rows.
//
// Parts: the accordion's first child is the group template (hidden). A group: "Header" (a
// Toggle, with "Title", "Name", "Count" and "Amount" labels) and "Content" (its first child
// "List" holds the row template as its first child). A row carries a PortraitControl (its
// "Portrait", "Name", "Points/Value"), "Rank" (optional); its own Image is the background of odd rows.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex {
class PortraitControl;
}

namespace zorvex::home {

class AccordionRowControl : public scene::Behaviour {
public:
    static constexpr scene::BoundChild kRank{"Rank", "Text", true};
    static constexpr std::array kBoundChildren{kRank};

    float value = 0;

    // Person `index` (from 1): picture (a loader request "<key>-<address>", or none), name, and
    // the value as points with separators and two decimals.
    void Set(int index, const std::optional<std::string>& image, const std::string& name, float value);
    // The scale of the points box for a points text of `chars` characters.
    static float PointsScale(std::size_t chars) { return 0.1f * static_cast<float>(chars) + 0.5f; }
    PortraitControl* portrait() { bind(); return portrait_; }

    void awake() override { bind(); }

private:
    void bind();
    PortraitControl* portrait_ = nullptr;
    scene::Text* rank_ = nullptr;
};

class AccordionGroupControl : public scene::Behaviour {
public:
    static constexpr scene::BoundChild kToggle{"Header", "Toggle"};
    static constexpr scene::BoundChild kTitle{"Header/Title", "Text"};
    static constexpr scene::BoundChild kName{"Header/Name", "Text"};
    static constexpr scene::BoundChild kCount{"Header/Count", "Text"};
    static constexpr scene::BoundChild kAmount{"Header/Amount", "Text"};
    static constexpr scene::BoundChild kContent{"Content", "LayoutElement"};
    static constexpr scene::BoundChild kList{"Content/List"};
    static constexpr std::array kBoundChildren{kToggle, kTitle, kName, kCount, kAmount, kContent, kList};

    scene::Text* title = nullptr;
    scene::Text* name = nullptr;
    scene::Text* count = nullptr;
    scene::Text* amount = nullptr;
    scene::Node* content = nullptr;
    scene::LayoutElement* layoutElement = nullptr;
    scene::Node* listContent = nullptr;
    scene::Node* userPrefab = nullptr;
    scene::Toggle* toggle = nullptr;
    std::vector<AccordionRowControl*> list;

    void Add(const std::optional<std::string>& image, const std::string& name, float value);
    void SetOpen(bool open);
    bool IsOpen() const { return toggle && toggle->isOn(); }
    // The height of the rows below the header.
    float ListHeight() const;

    // Finds the parts (also before the group first wakes, when it is filled while hidden).
    void bind();

    void awake() override;
    void lateUpdate() override;

private:
    void showTotals();
    EventTokens events_;
};

class AccordionControl : public scene::Behaviour {
public:
    static inline AccordionControl* instance = nullptr;

    scene::Node* groupPrefab = nullptr;
    float minHeight = 0;
    scene::Node* rectTrans = nullptr;
    std::vector<AccordionGroupControl*> list;

    static int AddList(const std::string& title, const std::string& name);
    static void AddToList(int index, const std::optional<std::string>& image, const std::string& name, float value);
    static void Show(int index);
    static void CollapseAll();
    // Every group removed (the template stays).
    static void Clear();

    // A group's header was switched: one group open at a time.
    void OnGroupToggled(AccordionGroupControl& group, bool open);

    // Takes the template and becomes the instance (also before it first wakes).
    void bind();

    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    // Where the list scrolls to keep the opened group in view, and the times it does it again.
    float scrollTarget_ = 0;
    double settleAt_[2] = {-1, -1};
};

}  // namespace zorvex::home
