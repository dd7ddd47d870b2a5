#pragma once
// The circle screen: a full-screen view of the levels of the player's circle, picked with a row
// of level tabs, each level an accordion group of its people with their amounts; optional rings
// of people orbiting the centre. Made once per menu and hidden; ShowCircle opens a level with a
// fade-and-zoom, the back button or key closes it and removes the rings.
//
// The levels hold the signed-in player's own people from the server record: friends (their
// score), the players followed and the followers (their score today).
//
// Parts: "Circles" (the view, a CanvasGroup, holding "Profile" (the person template),
// "Circle" and "Rings" (its first child the ring template "Ring")), "Tabs" (CircleTabs),
// "Accordion" (AccordionControl), "Back" (a Button).
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "home/circle/circle_ring_control.h"
#include "net/records/connections_payload.h"
#include "platform/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::home {

class AccordionControl;

// Registers the circle screen's controllers with the layout reader (once).
void RegisterCircleControllers();

struct CircleTabInfo {
    scene::Node* obj = nullptr;
    scene::Image* image = nullptr;
    scene::Text* valueText = nullptr;
    scene::Text* labelText = nullptr;
    scene::Image* usersIcon = nullptr;
    scene::Text* usersText = nullptr;
    scene::Text* amountText = nullptr;
    scene::Image* frameImage = nullptr;
    scene::Image* baseImage = nullptr;
};

// The level tabs: one per child of the node, the chosen one in the selected colours (from the
// layout: digitColor, titleColor, frameColor), the others in the colours the layout gave them.
class CircleTabs : public scene::Behaviour {
public:
    std::vector<CircleTabInfo> tabs;
    scene::Color digitColor{1, 0.89f, 0, 1}, titleColor{1, 1, 1, 1}, frameColor{1, 0.89f, 0, 1};
    scene::Color valueColor, labelColor, usersColor, iconColor, amountColor, usersFrameColor, baseColor;
    int selected = -1;

    void SelectTab(scene::Node& obj);
    void SelectTab(int index);
    void ViewAll();
    // The number of people and the sum of their amounts shown on tab `index`.
    void SetTotals(int index, std::size_t people, double amount);

    void configure(const json& values) override;
    void awake() override;

private:
    void bind();
    EventTokens events_;
};

// One level: heading, name and people.
struct CircleLevel {
    std::string title, name;
    struct Person {
        std::optional<std::string> image;  // a portrait loader request, or none
        std::string name;
        float value = 0;
    };
    std::vector<Person> people;
};

// The levels of the player's circle from the player's connections.
std::vector<CircleLevel> CircleLevels(const ConnectionsPayload& connections);

class CircleScreenControl : public scene::Behaviour {
public:
    static constexpr const char* kPrefab = "Prefabs/CircleScreen";
    static constexpr scene::BoundChild kCircles{"Circles", "CanvasGroup"};
    static constexpr scene::BoundChild kProfile{"Circles/Profile", "PortraitControl"};
    static constexpr scene::BoundChild kCircle{"Circles/Circle"};
    static constexpr scene::BoundChild kRings{"Circles/Rings"};
    static constexpr scene::BoundChild kRing{"Circles/Rings/Ring", "CircleRingControl"};
    static constexpr scene::BoundChild kTabs{"Tabs", "CircleTabs"};
    static constexpr scene::BoundChild kAccordion{"Accordion/Viewport/Content", "AccordionControl"};
    static constexpr scene::BoundChild kBack{"Back", "Button"};
    static constexpr std::array kBoundChildren{kCircles, kProfile, kCircle, kRings, kRing, kTabs, kAccordion, kBack};
    static void registerType();

    static inline CircleScreenControl* instance = nullptr;

    scene::Node* circles = nullptr;
    CircleTabs* tabs = nullptr;
    AccordionControl* accordion = nullptr;
    scene::Node* profilePrefab = nullptr;
    scene::Node* ringPrefab = nullptr;
    scene::CanvasGroup* canvasGroup = nullptr;
    scene::Node* circleTrans = nullptr;
    scene::Node* ringsContainer = nullptr;
    std::vector<CircleRingControl*> rings;
    float lerp = 0;
    float lerpTarget = 0;

    static void ShowCircle(int index);
    static bool IsVisible();
    void BackButton();
    int AddCircle();
    void AddToCircle(int index, const std::optional<std::string>& image, const std::string& name, float value);
    // Refills the levels from the signed-in player's record (done on every opening).
    void Refresh();

    void awake() override;
    void update() override;
    void lateUpdate() override;
    void onDestroy() override;

private:
    void clearRings();
    bool backPressed_ = false;
    // The opening: 0 idle, 1 fading out before the tab changes, 2 fading out after it.
    int opening_ = 0;
    int openingIndex_ = 0;
    std::unique_ptr<scene::Node> ringTemplate_;
    EventTokens events_;
};

}  // namespace zorvex::home
