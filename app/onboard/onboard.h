#pragma once
// The onboarding carousel (prefab "Prefabs/Onboard" on the start screen, "Prefabs/OnboardCanvas"
// as the leaderboard and challenge help): a horizontally paged slide show that wraps endlessly.
// It copies the last page in front of the first and the first behind the last, so real pages
// are 1..n; it advances on its own every 4 s (5 s after it is enabled), follows the player's
// drag one page at a time, and eases to the page it settles on. On the start screen it cannot
// be dragged left of its first page until page 10 has been reached.
#include <array>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex {

// Layout values of the controller: "leaderboardPanels" and "challengePanels", the names of the
// pages (children of the content) that each help use removes.
class Onboard : public scene::Behaviour {
public:
    static constexpr scene::BoundChild kScroll{"Scroll", "ScrollRect"};
    static constexpr scene::BoundChild kContent{"Scroll/Viewport/Content"};
    static constexpr scene::BoundChild kDots{"Dots"};
    static constexpr scene::BoundChild kDot{"Dots/Dot"};
    static constexpr scene::BoundChild kSmallDot{"Dots/SmallDot"};
    static constexpr scene::BoundChild kSkip{"Skip", "Button", true};
    static constexpr scene::BoundChild kBack{"Back", "Button", true};
    static constexpr scene::BoundChild kRules{"Rules", "Button", true};
    static constexpr std::array kBoundChildren{kScroll, kContent, kDots, kDot, kSmallDot, kSkip, kBack, kRules};
    static constexpr const char* kPrefab = "Prefabs/Onboard";
    static constexpr const char* kHelpPrefab = "Prefabs/OnboardCanvas";
    static constexpr int kSkipTarget = 10;

    static void registerType();

    // The carousel most recently made.
    static inline Onboard* instance = nullptr;

    // Makes the prefab `prefab` as the first child of `container`, stretched over it; nullptr
    // when the prefab is missing.
    static Onboard* Create(scene::Node& container, const char* prefab = kPrefab);

    static void SkipOnboarding();
    void SetInitialIndex(int idx) { initialIndex = idx; }
    void HideLeaderboardPanels();
    void HideChallengePanels();
    void OpenHelp();
    void OnBackButton();

    // Number of pages in the content (copies included, once started).
    int pageCount() const;
    // The scroll position (0 first page .. 1 last).
    float position() const;

    void configure(const json& values) override;
    void awake() override;
    void start() override;
    void onEnable() override;
    void update() override;
    void onDestroy() override;

    scene::Node* dot = nullptr;
    scene::Node* smallDot = nullptr;
    std::vector<scene::Node*> leaderboardPanels;
    std::vector<scene::Node*> challengePanels;
    int index = 0;
    int initialIndex = 1;
    scene::Node* canvas = nullptr;
    scene::ScrollRect* scrollView = nullptr;
    double timer = 0;
    bool center = false;
    // The start screen ("Splash" controller above the carousel) while page 10 has not been
    // reached: no wrapping to the left of the first page.
    scene::Behaviour* splash = nullptr;

private:
    void enable();
    void moveMarker();
    void layoutPages();
    void setPosition(float p);
    scene::Node* content_ = nullptr;
    bool started_ = false;
    void hidePanels(std::vector<scene::Node*>& pages);
    scene::Behaviour* findSplash() const;
    std::vector<std::string> leaderboardNames_;
    std::vector<std::string> challengeNames_;
    EventTokens events_;
};

// The start screen's side of its carousel: the start screen keeps this and runs ShowOnboard as
// one of its own routines (so it stops with the screen).
struct OnboardFade {
    scene::Node* container = nullptr;         // the onboarding container the carousel goes in
    scene::Node* loadingIndicator = nullptr;  // hidden once the carousel is fully shown
    scene::CanvasGroup* group = nullptr;      // the carousel's opacity group, once made
    float initAlpha = 0;                      // 0 until the first fade-in, then 1
};

// Makes the carousel in the container on first use, shows the container at the larger of
// `alpha` and initAlpha (later calls start at full opacity), then fades in by the frame time
// and hides the loading indicator once opaque. Ends at once when there is no container.
Routine ShowOnboard(OnboardFade& fade, float alpha);

// Registers the carousel, the modal manager and its modals (once).
void RegisterOnboardControllers();

}  // namespace zorvex
