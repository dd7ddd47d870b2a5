// The menu's help overlays get the onboarding carousel: made from its help prefab, one set of
// pages removed, the leaderboard help opening at page 3.
#include <gtest/gtest.h>

#include "app/launcher/help_carousel.h"
#include "app/onboard/onboard.h"
#include "home/neighbours.h"
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/scene/layout_file.h"
#include "platform/sim/headless_ui.h"

namespace zorvex {
namespace {

// Two overlays are made from the same prefab and trimmed in opposite ways, so each must keep its
// own pages and index.
TEST(HelpCarousel, TheMenuHelpIsTheCarouselWithOneSetOfPagesRemoved) {
    scene::Resources::setRoot(std::string(ZORVEX_SOURCE_DIR) + "/assets");
    RegisterOnboardControllers();
    SimClock clock;
    Engine engine{clock};
    sim::HeadlessUi headless{engine};
    headless.scenes().createScene("main_menu");
    scene::Node& menu = headless.scenes().activeScene().createRoot("MenuCanvas");
    // This puts the launcher's carousel behind HelpCarousel::current(), which has to happen before
    // current() is used.
    launcher::InstallHelpCarousel();
    home::HelpCarousel& help = home::HelpCarousel::current();

    scene::Node* leaderboard = help.Create(menu);
    ASSERT_NE(leaderboard, nullptr);
    help.HideChallengePanels(*leaderboard);
    help.SetInitialIndex(*leaderboard, 3);
    scene::Node* challenges = help.Create(menu);
    ASSERT_NE(challenges, nullptr);
    help.HideLeaderboardPanels(*challenges);
    // Pages are removed and the start index is set before this first frame; the counts are read
    // after it.
    headless.automation().frame();

    Onboard* l = leaderboard->getComponentInChildren<Onboard>(true);
    Onboard* c = challenges->getComponentInChildren<Onboard>(true);
    ASSERT_TRUE(l && c);
    EXPECT_EQ(l->pageCount(), 9 + 2);
    EXPECT_EQ(l->index, 3);
    EXPECT_EQ(c->pageCount(), 8 + 2);
    // SetInitialIndex was not called for this one, so it stands at 1 and the other's 3 has not
    // leaked into it.
    EXPECT_EQ(c->index, 1);
    // The installed carousel is shared by the whole process and must not stay behind for other
    // tests.
    home::HelpCarousel::install(nullptr);
}

}  // namespace
}  // namespace zorvex
