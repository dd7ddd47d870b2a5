// Root canvases placed on a wider screen by their viewports: two portrait screens side by side,
// each drawn, hit and tapped where it shows, and a screen-space backdrop behind both.
#include "platform/scene/automation.h"
#include "platform/scene/components.h"
#include "platform/scene/layout_file.h"
#include "platform/scene/scene_manager.h"

#include <gtest/gtest.h>

namespace zorvex::scene {
namespace {

class SceneViewports : public ::testing::Test {
protected:
    SceneViewports() : ui(scenes) {
        Scene& s = scenes.createScene("Main");
        for (const char* name : {"Left", "Right"}) {
            Node& root = s.createRoot(name);
            canvases.push_back(&root.addComponent<Canvas>());
            Node* b = root.addChild("Button");
            b->transform().sizeDelta = {1080, 1920};  // the whole portrait screen
            b->addComponent<Image>();
            tokens.push_back(b->addComponent<Button>().onClick.subscribe([this, name] { clicked.push_back(name); }));
        }
    }
    ~SceneViewports() override { setScreenWidth(kReferenceWidth); }
    SceneManager scenes;
    Automation ui;
    std::vector<Canvas*> canvases;
    std::vector<std::string> clicked;
    std::vector<EventToken> tokens;
};

TEST_F(SceneViewports, TwoScreensSideBySideAreDrawnAndTappedWhereTheyShow) {
    // A 16:9 screen (3413 wide at 1920 high): each screen in a half, fitted by height.
    setScreenWidth(kReferenceHeight * 16 / 9);
    canvases[0]->viewport = Rect{0, 0, 0.5f, 1};
    canvases[1]->viewport = Rect{0.5f, 0, 0.5f, 1};
    const float half = screenWidth() / 2;
    const Rect left = scenes.require("Left/Button").worldRect(), right = scenes.require("Right/Button").worldRect();
    EXPECT_FLOAT_EQ(left.width, kReferenceWidth) << "a half is wider than a portrait screen: fitted by height";
    EXPECT_FLOAT_EQ(left.x, (half - kReferenceWidth) / 2);
    EXPECT_FLOAT_EQ(right.x, half + (half - kReferenceWidth) / 2);
    // The draw list agrees with the nodes, and a tap goes to the screen under it.
    for (const DrawItem& item : scenes.drawList()) EXPECT_EQ(item.world, item.node->worldRect()) << item.node->name();
    EXPECT_EQ(scenes.raycast(right.center()), &scenes.require("Right/Button"));
    EXPECT_EQ(scenes.raycast({half, 960}), nullptr) << "between the two: nothing";
    EXPECT_TRUE(ui.tap("Right/Button")) << ui.lastError();
    EXPECT_TRUE(ui.tap("Left/Button")) << ui.lastError();
    EXPECT_EQ(clicked, (std::vector<std::string>{"Right", "Left"}));

    // A narrow viewport scales its screen down to fit its width.
    ui.frames(30);  // the pressed button back to its size
    canvases[1]->viewport = Rect{0.8f, 0, 0.1f, 1};
    const Rect small = scenes.require("Right/Button").worldRect();
    EXPECT_FLOAT_EQ(small.width, 0.1f * screenWidth());
    EXPECT_FLOAT_EQ(small.height, kReferenceHeight * small.width / kReferenceWidth);
    EXPECT_FLOAT_EQ(small.center().y, kReferenceHeight / 2) << "centred";
}

TEST_F(SceneViewports, AScreenSpaceCanvasCoversTheWholeScreenAndThePortraitOneStaysCentred) {
    Node& back = scenes.createScene("Back").createRoot("Back");
    back.addComponent<Canvas>().screenSpace = true;
    Node* fill = back.addChild("Fill");
    fill->transform().anchorMin = {0, 0};
    fill->transform().anchorMax = {1, 1};
    fill->transform().sizeDelta = {0, 0};
    EXPECT_EQ(fill->worldRect(), (Rect{0, 0, kReferenceWidth, kReferenceHeight})) << "a portrait screen: as before";
    EXPECT_EQ(scenes.require("Left/Button").worldRect(), (Rect{0, 0, kReferenceWidth, kReferenceHeight}));
    setScreenWidth(3000);
    EXPECT_EQ(fill->worldRect(), (Rect{0, 0, 3000, kReferenceHeight}));
    EXPECT_EQ(scenes.require("Left/Button").worldRect(), (Rect{960, 0, kReferenceWidth, kReferenceHeight}))
        << "no viewport: the whole screen, the portrait canvas in its middle";
    setScreenWidth(500);
    EXPECT_FLOAT_EQ(screenWidth(), kReferenceWidth) << "never narrower than the reference canvas";
}

TEST(SceneViewportLayout, ALayoutGivesAViewportAndRefusesAMalformedOne) {
    const char* good = R"({"roots":[{"name":"C","components":[{"type":"Canvas","viewport":[0.145,0,0.345,1]}]}]})";
    auto roots = parseSceneLayout(good, "good.json");
    ASSERT_EQ(roots.size(), 1u);
    const Canvas* c = roots[0]->getComponent<Canvas>();
    ASSERT_TRUE(c->viewport);
    EXPECT_FLOAT_EQ(c->viewport->x, 0.145f);
    EXPECT_FLOAT_EQ(c->viewport->width, 0.345f);
    EXPECT_THROW(parseSceneLayout(R"({"roots":[{"name":"C","components":[{"type":"Canvas","viewport":[0,0,1]}]}]})", "bad.json"),
                 SceneError);
}

}  // namespace
}  // namespace zorvex::scene
