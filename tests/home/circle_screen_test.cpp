// The circle screen without a server: the levels from the player's own record, a group's count
// and amount, the points of a row, opening a level through the fade, one group open at a time,
// the rings and the back key.
#include "home/circle/circle_screen_control.h"

#include <gtest/gtest.h>

#include "app/sound/sound_manager.h"
#include "app/sound/sound_synth.h"
#include "app/widgets/portrait_control.h"
#include "game/session/game.h"
#include "home/circle/accordion_control.h"
#include "home/circle/bottom_tabs_control.h"
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/memory_preferences.h"
#include "platform/scene/layout_file.h"
#include "platform/sim/audio/recording_audio.h"
#include "platform/sim/headless_ui.h"

namespace zorvex::home {
namespace {

// The today score is the amount a followed or following person adds to their level, so 10 and 0
// make "$10.00" for two people.
UserChallengePayload person(std::int32_t id, std::int32_t today) {
    UserChallengePayload u;
    u.id = id;
    u.username = "P" + std::to_string(id);
    u.todayScore = today;
    return u;
}

// Sets up one level for each kind of connection: friends fill level 1, followed people level 2 and
// followers level 3. The screen takes them from the payload, so the payload has to be set before
// the prefab is instantiated.
class Circle : public ::testing::Test {
protected:
    void SetUp() override {
        scene::Resources::setRoot(std::string(ZORVEX_SOURCE_DIR) + "/assets");
        // The component registry is static and keeps its entries between tests, so the portrait
        // type is registered only if an earlier test has not done it.
        if (!scene::ComponentRegistry::has("PortraitControl")) PortraitControl::registerType();
        RegisterCircleControllers();
        Preferences::install(std::make_unique<MemoryPreferences>());
        Game::ResetState();
        Payload payload;
        payload.user.emplace();
        payload.user->id = 7;
        payload.user->connections.emplace();
        // Friends arrive as rows of text; a row whose score is no number is left out.
        payload.user->connections->friends = {{"", "11", "250", "Ann", ""}, {"", "12", "x", "Bad", ""}};
        // A score of 0 is still a valid row: P22 adds nothing to the amount but is counted in
        // "+2".
        payload.user->connections->following = {person(21, 10), person(22, 0)};
        payload.user->connections->followers = {person(31, 5)};
        Game::payload() = payload;
        scene::Node& canvas = ui.scenes().createScene("Menu").createRoot("MenuCanvas");
        canvas.addComponent<scene::Canvas>();
        ASSERT_NE(scene::Resources::instantiate(CircleScreenControl::kPrefab, &canvas), nullptr);
        ui.automation().frames(2);
        ASSERT_NE(CircleScreenControl::instance, nullptr);
    }
    void TearDown() override {
        Game::ResetState();
        scene::Resources::setRoot("assets");
    }
    // Groups are numbered from 0 but the rows inside them from 1, so the first row of level 2 is
    // Group1 with Row1.
    static std::string group(int g) { return "MenuCanvas/CircleScreen/Accordion/Viewport/Content/Group" + std::to_string(g); }
    std::string text(const std::string& path) { return ui.automation().text(path); }
    // The index is not checked, so g has to be a group that exists.
    bool open(int g) { return AccordionControl::instance->list[static_cast<std::size_t>(g)]->IsOpen(); }

    SimClock clock;
    Engine engine{clock};
    sim::HeadlessUi ui{engine};
};

// The levels are filled while the screen is still hidden, so their texts can be read without
// opening it.
TEST_F(Circle, StartsHiddenWithOneLevelPerKindOfConnection) {
    EXPECT_FALSE(CircleScreenControl::IsVisible());
    ASSERT_EQ(AccordionControl::instance->list.size(), 3u);
    struct Level {
        std::string title, count, amount;
    };
    const Level levels[] = {{"Level 1", "+1", "$250.00"}, {"Level 2", "+2", "$10.00"}, {"Level 3", "+1", "$5.00"}};
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(text(group(g) + "/Header/Title"), levels[g].title);
        EXPECT_EQ(text(group(g) + "/Header/Count"), levels[g].count);
        EXPECT_EQ(text(group(g) + "/Header/Amount"), levels[g].amount);
    }
    EXPECT_EQ(text(group(0) + "/Content/List/Row1/Name"), "Ann");
    EXPECT_EQ(text(group(1) + "/Content/List/Row2/Rank"), "2");
    // The tab repeats its level's head count: Tab1 stands for level 2 and its two people.
    EXPECT_EQ(text("MenuCanvas/CircleScreen/Tabs/Tab1/Tab/Users/Label"), "2");
}

// AddList returns the index of the new group, which is the number of groups before it, here 3. Its
// count and amount are read from the header after each change.
TEST_F(Circle, AGroupCountsItsRowsAndSumsTheirAmounts) {
    const int g = AccordionControl::AddList("Level 9", "Extra");
    ASSERT_EQ(g, 3);
    ui.automation().frames(1);
    EXPECT_EQ(text(group(g) + "/Header/Count"), "+0");
    // An empty group shows a bare "$0"; the two decimals appear once it has rows.
    EXPECT_EQ(text(group(g) + "/Header/Amount"), "$0");
    AccordionControl::AddToList(g, std::nullopt, "a", 10);
    AccordionControl::AddToList(g, std::nullopt, "b", 20.5f);
    AccordionControl::AddToList(9, std::nullopt, "nowhere", 1);  // no such group
    AccordionControl::AddToList(-1, std::nullopt, "nowhere", 1);
    // Only the two valid calls count: 10 + 20.5 = 30.5. Indexes 9 and -1 are ignored instead of
    // reaching outside the list.
    EXPECT_EQ(text(group(g) + "/Header/Count"), "+2");
    EXPECT_EQ(text(group(g) + "/Header/Amount"), "$30.50");

    // Points with separators and two decimals; the box grows with the text.
    struct Case {
        float value;
        std::string points;
        float scale;
    };
    // The three scales fit 0.5 plus 0.1 for each character, separators included: "123.45" has 6
    // and gives 1.1, "1,234.50" has 8 and gives 1.3, "0.00" has 4 and gives 0.9.
    const Case cases[] = {{123.45f, "123.45", 1.1f}, {1234.5f, "1,234.50", 1.3f}, {0, "0.00", 0.9f}};
    for (const Case& c : cases) {
        AccordionControl::AddToList(g, std::nullopt, "p", c.value);
        // A new row goes to the end of its group, so back() is the one just added.
        AccordionRowControl* row = AccordionControl::instance->list[static_cast<std::size_t>(g)]->list.back();
        EXPECT_EQ(row->portrait()->PointsText(), c.points);
        EXPECT_NEAR(row->portrait()->pointsObj->transform().localScale.x, c.scale, 1e-5);
    }
    // The background shows on odd rows only.
    const auto& rows = AccordionControl::instance->list[static_cast<std::size_t>(g)]->list;
    // Odd is meant counting from one, so index 0, the first row, has the background and index 1
    // does not.
    EXPECT_TRUE(rows[0]->node().getComponent<scene::Image>()->enabled());
    EXPECT_FALSE(rows[1]->node().getComponent<scene::Image>()->enabled());
}

// ShowCircle makes the screen visible at once, but alpha and scale follow the fade, so the test
// waits 3 s before it reads them. By then the tab and the open group agree on the same level.
TEST_F(Circle, OpeningALevelFadesInOnItsTabWithOneGroupOpen) {
    CircleScreenControl& screen = *CircleScreenControl::instance;
    CircleScreenControl::ShowCircle(1);
    EXPECT_TRUE(CircleScreenControl::IsVisible());
    ui.automation().advance(3);
    // Compared exactly: the fade has to end on 1 itself and not just come close to it.
    EXPECT_EQ(screen.lerp, 1.f);
    EXPECT_FLOAT_EQ(screen.canvasGroup->alpha, 1.f);
    EXPECT_FLOAT_EQ(screen.circleTrans->transform().localScale.x, 1.f);
    EXPECT_EQ(screen.tabs->selected, 1);
    EXPECT_TRUE(open(1));
    EXPECT_FALSE(open(0));
    // Only the chosen tab has the digit colour. The others fall back to the value colour, and
    // their image is fully transparent.
    EXPECT_EQ(screen.tabs->tabs[1].valueText->color, screen.tabs->digitColor);
    EXPECT_EQ(screen.tabs->tabs[0].valueText->color, screen.tabs->valueColor);
    EXPECT_EQ(screen.tabs->tabs[0].image->color.a, 0.f);
    // The open group's body is as tall as its two rows; a closed one has none.
    EXPECT_TRUE(ui.automation().isActive(group(1) + "/Content/List/Row2"));
    // A row takes 130, so P21 and P22 add 260 to the minimum height.
    EXPECT_FLOAT_EQ(AccordionControl::instance->list[1]->node().transform().sizeDelta.y,
                    AccordionControl::instance->minHeight + 2 * 130);
    EXPECT_FALSE(ui.automation().isActive(group(0) + "/Content"));

    // Tapping another group's header opens it and closes the first.
    ASSERT_TRUE(ui.automation().tap(group(2) + "/Header"));
    ui.automation().frames(2);
    EXPECT_TRUE(open(2));
    EXPECT_FALSE(open(1));
    // Tapping a level tab goes through the fade again and lands on that level.
    ASSERT_TRUE(ui.automation().tap("MenuCanvas/CircleScreen/Tabs/Tab0"));
    ui.automation().frames(1);
    // One frame after the tap the target is 0, so the screen is fading out, although it is asked
    // for a level and not to close.
    EXPECT_EQ(screen.lerpTarget, 0.f);
    ui.automation().advance(3);
    EXPECT_EQ(screen.tabs->selected, 0);
    EXPECT_TRUE(open(0));
    EXPECT_FALSE(open(2));
    // Closes the groups without choosing a tab, so selected keeps 0 from the tap before.
    screen.tabs->ViewAll();
    ui.automation().advance(3);
    for (int g = 0; g < 3; ++g) EXPECT_FALSE(open(g));
    EXPECT_EQ(screen.tabs->selected, 0) << "no tab chosen: the last stays";
}

// AddCircle returns the circle's index and adds two rings, so circle c owns rings 2c and 2c + 1.
// The odd flag follows the circle: rings[0] belongs to circle 0 and is not odd, rings[2] belongs
// to circle 1 and is.
TEST_F(Circle, RingsComeInPairsAndTheBackKeyRemovesThemAndCloses) {
    CircleScreenControl& screen = *CircleScreenControl::instance;
    CircleScreenControl::ShowCircle(0);
    ui.automation().frames(1);
    EXPECT_EQ(screen.AddCircle(), 0);
    EXPECT_EQ(screen.AddCircle(), 1);
    ASSERT_EQ(screen.rings.size(), 4u);
    EXPECT_FALSE(screen.rings[0]->odd);
    EXPECT_TRUE(screen.rings[2]->odd);
    EXPECT_EQ(screen.rings[1]->padding, 860.f);
    // The drawn padding is twice the stored one at the start: 2 x 860 = 1720.
    EXPECT_EQ(screen.rings[1]->DrawnPadding(), 1720);
    screen.AddToCircle(1, std::nullopt, "far", 30);
    screen.AddToCircle(2, std::nullopt, "no ring", 30);  // only two circles
    // The person added to circle 1 lands on its second ring, 2 x 1 + 1 = 3. Circle 2 does not
    // exist, so that call adds nobody.
    ASSERT_EQ(screen.rings[3]->players.size(), 1u);
    // 0.8 is the size to grow to. The node itself starts at 0 and reaches it over the following
    // seconds.
    EXPECT_FLOAT_EQ(screen.rings[3]->players[0].scale, 0.8f);
    EXPECT_EQ(screen.rings[3]->players[0].trans->transform().localScale.x, 0.f);
    ui.automation().advance(20);
    // Shrunk to its distance, slowed to a crawl, the person grown to size.
    EXPECT_NEAR(screen.rings[3]->DrawnPadding(), 1460, 1);
    EXPECT_EQ(screen.rings[3]->speed, 1.f);
    EXPECT_NEAR(screen.rings[3]->players[0].trans->transform().localScale.x, 0.8f, 0.01f);

    // One press does both, hiding the screen and clearing the rings.
    ui.automation().pressBack();
    ui.automation().frames(2);
    EXPECT_FALSE(CircleScreenControl::IsVisible());
    EXPECT_TRUE(screen.rings.empty());
}

}  // namespace
}  // namespace zorvex::home

namespace zorvex::home {
namespace {

// The bar over a stand-in menu holding the four contents it switches.
class Tabs : public ::testing::Test {
protected:
    void SetUp() override {
        scene::Resources::setRoot(std::string(ZORVEX_SOURCE_DIR) + "/assets");
        RegisterCircleControllers();
        Preferences::install(std::make_unique<MemoryPreferences>());
        // The recipes file is named before the sound manager starts. Without a running manager
        // there would be no click on the recording device to count.
        setSoundRecipesFile(std::string(ZORVEX_SOURCE_DIR) + "/assets/sounds/sounds.json");
        sound = std::make_unique<SoundManager>(device);
        ASSERT_TRUE(sound->start());
        scene::Node& canvas = ui.scenes().createScene("Menu").createRoot("MenuCanvas");
        canvas.addComponent<scene::Canvas>();
        scene::Node* menu = canvas.addChild("Menu");
        scene::Node* homePage = menu->addChild("Home");
        homePage->addChild("Jackpot");
        homePage->addChild("Leaderboards");
        menu->addChild("Contacts");
        menu->addChild("Account");
        ASSERT_NE(scene::Resources::instantiate(BottomTabsControl::kPrefab, &canvas), nullptr);
        ui.automation().frames(2);
        bar = canvas.find("BottomTabs").getComponent<BottomTabsControl>();
        ASSERT_NE(bar, nullptr);
    }
    void TearDown() override { scene::Resources::setRoot("assets"); }
    // Counts the clicks in the device's whole log, so a test compares the number before and after
    // a tap.
    int clicks() const {
        int n = 0;
        for (const PlayedSound& p : device.played())
            if (p.asset == "click") ++n;
        return n;
    }
    // Which of home, its title, leaderboard, contacts and account are shown.
    std::string shown() {
        std::string s;
        // activeSelf ignores the parents, so the title can read 1 while the home page around it
        // reads 0, as in "01001".
        for (const char* p : {"Menu/Home", "Menu/Home/Jackpot", "Menu/Home/Leaderboards", "Menu/Contacts", "Menu/Account"})
            s += ui.automation().find(std::string("MenuCanvas/") + p).activeSelf() ? '1' : '0';
        return s;
    }
    float iconScale(int i) {
        return bar->contents[static_cast<std::size_t>(i)]->find("Icon").transform().localScale.x;
    }

    SimClock clock;
    Engine engine{clock};
    sim::HeadlessUi ui{engine};
    // The device is declared before the sound manager that uses it, so the manager is destroyed
    // first.
    RecordingAudioDevice device{clock};
    std::unique_ptr<SoundManager> sound;
    // Points into the scene that the UI holds; the fixture does not own it.
    BottomTabsControl* bar = nullptr;
};

TEST_F(Tabs, TheFirstTabIsChosenOnEnablingAndEachTabShowsItsContent) {
    EXPECT_EQ(bar->selectedTab, 0);
    EXPECT_EQ(shown(), "11000");
    EXPECT_FLOAT_EQ(bar->baseTabWidth, 270);
    struct Case {
        int tab;
        std::string shown;
    };
    // Contacts and account leave the home title as it was.
    const Case cases[] = {{1, "10100"}, {2, "00010"}, {3, "00001"}, {0, "11000"}, {3, "01001"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(ui.automation().tap("MenuCanvas/BottomTabs/Buttons/Tab" + std::to_string(c.tab)));
        ui.automation().frames(1);
        EXPECT_EQ(bar->selectedTab, c.tab);
        EXPECT_EQ(shown(), c.shown) << "tab " << c.tab;
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(iconScale(i), i == c.tab ? 1.f : 0.825f);
        // The highlight sits under the chosen button.
        const float button = bar->buttons[static_cast<std::size_t>(c.tab)]->worldRect().center().x;
        EXPECT_NEAR(bar->selector->worldRect().center().x, button, 2);
    }
    // Each icon holder under its own button, placed again every second.
    ui.automation().advance(1.1);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(bar->contents[static_cast<std::size_t>(i)]->worldRect().center().x,
                    bar->buttons[static_cast<std::size_t>(i)]->worldRect().center().x, 2);
    bar->SelectTab(-4);  // a negative index is the first tab
    EXPECT_EQ(bar->selectedTab, 0);
}

// A tap on the chosen tab has to return before it touches the contents or the sound. A tap on
// another tab afterwards adds exactly one click, which shows that the sound does work here.
TEST_F(Tabs, TheChosenTabAgainChangesNothingAndPlaysNoSound) {
    ASSERT_TRUE(ui.automation().tap("MenuCanvas/BottomTabs/Buttons/Tab1"));
    ui.automation().frames(1);
    // Something else changed the menu meanwhile: the same tab again does not undo it.
    ui.automation().find("MenuCanvas/Menu/Contacts").setActive(true);
    const int before = clicks();
    ASSERT_TRUE(ui.automation().tap("MenuCanvas/BottomTabs/Buttons/Tab1"));
    ui.automation().frames(1);
    // Home and leaderboards from tab 1, plus the contacts page switched on by hand, which the
    // second tap left alone.
    EXPECT_EQ(shown(), "10110");
    EXPECT_EQ(clicks(), before);
    ASSERT_TRUE(ui.automation().tap("MenuCanvas/BottomTabs/Buttons/Tab2"));
    EXPECT_EQ(clicks(), before + 1);
}

}  // namespace
}  // namespace zorvex::home
