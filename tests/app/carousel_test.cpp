// The onboarding carousel from its prefab: automatic advance, paging by drag, the endless wrap
// both ways through the copy pages, the start screen's left stop until page 10, skip, and the
// help canvases that remove one set of pages and close by back.
#include <cmath>

#include "tests/app/onboard_fixture.h"

namespace zorvex::dialog_test {
namespace {

// Stands in for the start screen: the carousel looks for a "Splash" controller above it.
class StartScreenStandIn : public scene::Behaviour {
public:
    StartScreenStandIn() { setRegisteredName("Splash"); }
};

class CarouselTest : public OnboardTest {
protected:
    Onboard& make(bool onStartScreen) {
        container = canvas->addChild("OnboardContainer");
        container->transform().anchorMin = {0, 0};
        container->transform().anchorMax = {1, 1};
        container->transform().sizeDelta = {0, 0};
        if (onStartScreen) container->addComponent<StartScreenStandIn>();
        Onboard* o = Onboard::Create(*container);
        EXPECT_NE(o, nullptr);
        ui.frame();
        return *o;
    }
    // Index and position agree and the view rests there.
    static void expectAt(const Onboard& o, int index) {
        EXPECT_EQ(o.index, index);
        EXPECT_NEAR(o.position(), static_cast<float>(index) / static_cast<float>(o.pageCount() - 1), 1e-4f);
    }
    void settle() { ui.advance(2.0); }
    std::string scroll() const { return container->path() + "/Onboard/Scroll"; }
    scene::Node* container = nullptr;
};

TEST_F(CarouselTest, StartsOnTheFirstPageWithCopiesAtBothEndsAndOneMarkerPerPage) {
    Onboard& o = make(false);
    EXPECT_EQ(o.pageCount(), 12) << "ten pages and the two copies";
    EXPECT_EQ(o.dot->parent()->childCount(), 10u);
    scene::Node& content = ui.find(container->path() + "/Onboard/Scroll/Viewport/Content");
    EXPECT_EQ(content.child(0)->name(), "Page10Copy");
    EXPECT_EQ(content.child(11)->name(), "Page1Copy");
    expectAt(o, 1);
    EXPECT_EQ(o.dot->siblingIndex(), 0u);
    // Pages side by side, each as wide as the view.
    const float w = content.child(1)->size().x;
    EXPECT_NEAR(w, ui.find(scroll()).size().x, 0.5f);
    EXPECT_NEAR(content.child(3)->localRect().x - content.child(2)->localRect().x, w, 0.5f);
    // As a help it offers back and the rules; the skip is the start screen's.
    EXPECT_FALSE(ui.isActive(container->path() + "/Onboard/Skip"));
    EXPECT_TRUE(ui.isActive(container->path() + "/Onboard/Back"));
}

TEST_F(CarouselTest, AdvancesAfterFiveSecondsThenEveryFourAndWrapsPastTheLastPage) {
    Onboard& o = make(false);
    ui.advance(4.8);
    expectAt(o, 1);
    ui.advance(0.4);
    EXPECT_EQ(o.index, 2);
    settle();
    expectAt(o, 2);
    EXPECT_EQ(o.dot->siblingIndex(), 1u);
    ui.advance(2.1);  // 4 s after the last advance
    EXPECT_EQ(o.index, 3);
    // From the last real page on to the copy of the first, which gives way to the first.
    Onboard::SkipOnboarding();
    expectAt(o, 10);
    ui.advance(5.2);
    EXPECT_EQ(o.index, 11);
    EXPECT_EQ(o.dot->siblingIndex(), 0u) << "the copy of the first page marks the first";
    settle();
    expectAt(o, 1);
}

TEST_F(CarouselTest, DragTurnsOnePageEitherWayAndWrapsLeftFromTheFirst) {
    Onboard& o = make(false);
    ASSERT_TRUE(ui.drag(scroll(), {-300, 0})) << ui.lastError();
    EXPECT_EQ(o.index, 2);
    settle();
    expectAt(o, 2);
    ASSERT_TRUE(ui.drag(scroll(), {300, 0}));
    settle();
    expectAt(o, 1);
    ASSERT_TRUE(ui.drag(scroll(), {300, 0}));
    EXPECT_EQ(o.index, 0) << "the copy of the last page";
    settle();
    expectAt(o, 10);
    // A tiny drag goes back to where it was; the automatic advance comes 4 s after the release.
    ASSERT_TRUE(ui.drag(scroll(), {-4, 0}));
    ui.advance(3.8);
    expectAt(o, 10);
    ui.advance(0.4);
    EXPECT_EQ(o.index, 11);
}

TEST_F(CarouselTest, OnTheStartScreenItStopsAtTheFirstPageUntilPageTenWasReached) {
    Onboard& o = make(true);
    EXPECT_NE(o.splash, nullptr);
    EXPECT_TRUE(ui.isActive(container->path() + "/Onboard/Skip"));
    EXPECT_FALSE(ui.isActive(container->path() + "/Onboard/Back"));
    ASSERT_TRUE(ui.drag(scroll(), {300, 0}));
    settle();
    expectAt(o, 1);
    // The back key belongs to the start screen here.
    ui.pressBack();
    ui.frame();
    EXPECT_TRUE(ui.isActive(container->path() + "/Onboard"));
    // Skip jumps to page 10; from then on it wraps both ways.
    ASSERT_TRUE(ui.tap(container->path() + "/Onboard/Skip")) << ui.lastError();
    expectAt(o, 10);
    EXPECT_EQ(o.splash, nullptr);
    EXPECT_EQ(o.dot->siblingIndex(), 9u);
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(ui.drag(scroll(), {300, 0}));
        settle();
    }
    expectAt(o, 1);
    ASSERT_TRUE(ui.drag(scroll(), {300, 0}));
    settle();
    expectAt(o, 10);
}

TEST_F(CarouselTest, HelpCanvasesRemoveOneSetOfPagesAndCloseByBack) {
    // The leaderboard help: no challenge pages, opens at page 3.
    scene::Node* help = scene::Resources::instantiate(Onboard::kHelpPrefab, canvas);
    ASSERT_NE(help, nullptr);
    Onboard* o = help->getComponentInChildren<Onboard>(true);
    ASSERT_NE(o, nullptr);
    o->HideChallengePanels();
    o->SetInitialIndex(3);
    ui.frame();
    EXPECT_EQ(o->pageCount(), 9 + 2);
    EXPECT_EQ(o->dot->parent()->childCount(), 9u);
    expectAt(*o, 3);
    EXPECT_EQ(help->findDeep("Page9"), nullptr);
    EXPECT_NE(help->findDeep("Page2"), nullptr);
    ui.advance(5.2);
    EXPECT_EQ(o->index, 4);
    // Back closes the help; opened again it starts over at its first page.
    ui.pressBack();
    ui.frame();
    EXPECT_FALSE(help->activeSelf());
    help->setActive(true);
    ui.frame();
    expectAt(*o, 3);
    ASSERT_TRUE(ui.tap(help->path() + "/Onboard/Back")) << ui.lastError();
    EXPECT_FALSE(help->activeSelf());

    // The challenge help: no leaderboard pages.
    scene::Node* challenges = scene::Resources::instantiate(Onboard::kHelpPrefab, canvas);
    Onboard* c = challenges->getComponentInChildren<Onboard>(true);
    c->HideLeaderboardPanels();
    ui.frame();
    EXPECT_EQ(c->pageCount(), 8 + 2);
    EXPECT_EQ(challenges->findDeep("Page2"), nullptr);
    EXPECT_EQ(challenges->findDeep("Page3"), nullptr);
    EXPECT_NE(challenges->findDeep("Page9"), nullptr);
    EXPECT_EQ(Onboard::instance, c);
}

}  // namespace
}  // namespace zorvex::dialog_test

namespace zorvex::dialog_test {
namespace {

class StartScreenFade : public scene::Behaviour {};

TEST_F(CarouselTest, TheStartScreenFadesTheCarouselInOnceAndThenShowsItAtOnce) {
    container = canvas->addChild("OnboardContainer");
    container->transform().anchorMin = {0, 0};
    container->transform().anchorMax = {1, 1};
    container->transform().sizeDelta = {0, 0};
    container->setActive(false);
    scene::Node* loading = canvas->addChild("Loading");
    auto& screen = canvas->addComponent<StartScreenFade>();
    OnboardFade fade{container, loading};
    screen.startRoutine(ShowOnboard(fade, 0));
    ASSERT_NE(fade.group, nullptr);
    EXPECT_TRUE(container->activeSelf());
    EXPECT_EQ(container->child(0)->name(), "Onboard");
    EXPECT_LT(fade.group->alpha, 0.1f);
    ui.advance(0.5);
    EXPECT_NEAR(fade.group->alpha, 0.5f, 0.05f);
    EXPECT_TRUE(loading->activeSelf());
    ui.advance(0.6);
    EXPECT_FLOAT_EQ(fade.group->alpha, 1.f);
    EXPECT_FALSE(loading->activeSelf());
    // Again (after a sign-in dialog closed): the same carousel, at full opacity at once.
    container->setActive(false);
    loading->setActive(true);
    scene::CanvasGroup* first = fade.group;
    screen.startRoutine(ShowOnboard(fade, 0));
    EXPECT_EQ(fade.group, first);
    EXPECT_EQ(container->childCount(), 1u);
    ui.frame();
    EXPECT_FALSE(loading->activeSelf());
}

}  // namespace
}  // namespace zorvex::dialog_test
