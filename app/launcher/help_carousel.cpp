/*
 * Adapts the onboarding prefab to the home menu's help interface. Create makes and returns the
 * node; the other methods look the Onboard component up again from the node they are given, so the
 * adapter keeps no state.
 */
#include "app/launcher/help_carousel.h"

#include <memory>

#include "app/onboard/onboard.h"
#include "home/neighbours.h"
#include "platform/scene/layout_file.h"

namespace zorvex::launcher {

namespace {

class OnboardHelpCarousel final : public home::HelpCarousel {
public:
    scene::Node* Create(scene::Node& parent) override {
        scene::Node* made = scene::Resources::instantiate(Onboard::kHelpPrefab, &parent);
        if (!made) return nullptr;
        // Anchors at the parent's corners with no size delta or offset make the carousel fill its
        // parent.
        scene::RectTransform& t = made->transform();
        t.anchorMin = {0, 0};
        t.anchorMax = {1, 1};
        t.sizeDelta = {0, 0};
        t.anchoredPosition = {0, 0};
        t.localScale = {1, 1};
        return made;
    }
    void HideLeaderboardPanels(scene::Node& help) override {
        if (Onboard* o = carousel(help)) o->HideLeaderboardPanels();
    }
    void HideChallengePanels(scene::Node& help) override {
        if (Onboard* o = carousel(help)) o->HideChallengePanels();
    }
    void SetInitialIndex(scene::Node& help, int index) override {
        if (Onboard* o = carousel(help)) o->SetInitialIndex(index);
    }

private:
    // Null when no Onboard is found, and the callers then do nothing.
    static Onboard* carousel(scene::Node& help) { return help.getComponentInChildren<Onboard>(true); }
};

}  // namespace

void InstallHelpCarousel() { home::HelpCarousel::install(std::make_shared<OnboardHelpCarousel>()); }

}  // namespace zorvex::launcher
