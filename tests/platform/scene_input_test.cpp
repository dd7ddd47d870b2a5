// Hit testing, taps, drags, keys and input fields, driven through the automation API.
#include "platform/log.h"
#include "platform/scene/automation.h"
#include "platform/scene/components.h"
#include "platform/scene/scene_manager.h"

#include <gtest/gtest.h>

namespace zorvex::scene {
namespace {

// With no position given, the new node sits centred on its parent: on the 1080x1920 canvas its
// middle lands at (540, 960), with y growing upwards. The tests compute their pointer coordinates
// from this, so a change here shifts them all.
Node& box(Node& parent, const std::string& name, Vec2 size, Vec2 pos = {0, 0}) {
    Node* n = parent.addChild(name);
    n->transform().sizeDelta = size;
    n->transform().anchoredPosition = pos;
    return *n;
}

// Builds one canvas with a single button and counts its clicks. Play is 300x150 around (540, 960),
// so it covers x 390 to 690 and y 885 to 1035; points used by the tests are inside or outside that
// area on purpose.
class SceneInput : public ::testing::Test {
protected:
    SceneInput() : ui(scenes) {
        Scene& s = scenes.createScene("Main");
        canvas = &s.createRoot("Canvas");
        canvas->addComponent<Canvas>();
        Node& b = box(*canvas, "Play", {300, 150});
        b.addComponent<Image>();
        button = &b.addComponent<Button>();
        token = button->onClick.subscribe([this] { ++clicks; });
        // The label covers the whole button, so a tap at the centre falls on both nodes and must
        // still count as a click on the button.
        auto& label = box(b, "Label", {300, 150}).addComponent<Text>();
        label.setText("Play");
    }
    // Must stay declared before ui: members are constructed in declaration order, and ui is given
    // a reference to this manager.
    SceneManager scenes;
    Automation ui;
    Node* canvas = nullptr;
    Button* button = nullptr;
    int clicks = 0;
    EventToken token;
};

TEST_F(SceneInput, ATapClicksTheButtonAndPressesItVisibly) {
    EXPECT_TRUE(ui.tap("Canvas/Play"));
    EXPECT_EQ(clicks, 1);
    // Held down, the button shrinks a little; released, it comes back.
    scenes.pointerDown({540, 960});
    // The shrink is animated, so a few frames have to pass before the scale drops below 0.97; the
    // return to exactly 1 is likewise given 30 frames.
    ui.frames(10);
    EXPECT_LT(scenes.require("Canvas/Play").transform().localScale.x, 0.97f);
    scenes.pointerUp({540, 960});
    ui.frames(30);
    EXPECT_FLOAT_EQ(scenes.require("Canvas/Play").transform().localScale.x, 1.f);
    // One click from the tap above and one from this press and release, so holding the button for
    // ten frames still counts as a click.
    EXPECT_EQ(clicks, 2);
}

// Two ways of tapping are compared: tap() names a node and fails when something else would take
// the hit, while tapAt() sends the tap to a point whatever lies there.
TEST_F(SceneInput, AnOverlayOnTopTakesTheTapUnlessItsGroupLetsHitsThrough) {
    Node& overlay = box(*canvas, "Overlay", {1080, 1920});
    overlay.addComponent<Image>().color = Color::clear();  // invisible, still blocks
    EXPECT_FALSE(ui.tap("Canvas/Play"));
    EXPECT_NE(ui.lastError().find("covered by 'Canvas/Overlay'"), std::string::npos) << ui.lastError();
    ui.tapAt({540, 960});  // a person tapping there hits the overlay, not the button
    EXPECT_EQ(clicks, 0);
    // The group sits on the overlay itself, and clearing blocksRaycasts is enough for hits to pass
    // through to Play although the Image is still there.
    auto& group = overlay.addComponent<CanvasGroup>();
    group.blocksRaycasts = false;
    EXPECT_TRUE(ui.tap("Canvas/Play"));
    EXPECT_EQ(clicks, 1);
    overlay.setActive(false);
    EXPECT_TRUE(ui.tap("Canvas/Play"));
    EXPECT_EQ(clicks, 2);
}

// Popup is a later sibling that fills the canvas, so by hierarchy alone it would cover Play. Only
// its sortingOrder changes between the two taps, and only the first one reaches the button, hence
// one click in total.
TEST_F(SceneInput, SortingOrderDecidesWhatIsOnTopNotTheHierarchy) {
    Node& top = box(*canvas, "Popup", {1080, 1920});
    top.addComponent<Image>();
    auto& popupCanvas = top.addComponent<Canvas>();
    popupCanvas.overrideSorting = true;
    popupCanvas.sortingOrder = -1;  // below the root canvas although it comes later
    EXPECT_TRUE(ui.tap("Canvas/Play"));
    popupCanvas.sortingOrder = 1;
    EXPECT_FALSE(ui.tap("Canvas/Play"));
    EXPECT_EQ(clicks, 1);
}

// A true result from tap() means that the node was hit, not that it reacted, so the click count
// and isInteractable() are checked separately.
TEST_F(SceneInput, NonInteractableControlsAndGroupsSwallowTheTap) {
    button->interactable = false;
    EXPECT_TRUE(ui.tap("Canvas/Play"));  // the tap lands...
    EXPECT_EQ(clicks, 0);                // ...but does nothing
    EXPECT_FALSE(ui.isInteractable("Canvas/Play"));
    button->interactable = true;
    // The button's own flag is back on by now, so the group alone is what makes the control inert.
    auto& group = scenes.require("Canvas/Play").addComponent<CanvasGroup>();
    group.interactable = false;
    EXPECT_FALSE(ui.isInteractable("Canvas/Play"));
    ui.tap("Canvas/Play");
    EXPECT_EQ(clicks, 0);
    group.interactable = true;
    ui.tap("Canvas/Play");
    EXPECT_EQ(clicks, 1);
}

TEST_F(SceneInput, ReleasingOffTheButtonIsNoClick) {
    scenes.pointerDown({540, 960});
    // Runs a frame so that the press is handled on the button before the release arrives at (100,
    // 100), well outside its area.
    ui.frame();
    scenes.pointerUp({100, 100});
    ui.frame();
    EXPECT_EQ(clicks, 0);
}

// The scroll area is centred at (540, 360) and covers y 160 to 560. Its content is 1000 high in a
// 400 high viewport, which leaves 600 to scroll; the expected positions are fractions of that 600.
TEST_F(SceneInput, DraggingAListScrollsItAndDoesNotClickTheRowUnderThePointer) {
    Node& scroll = box(*canvas, "Scroll", {600, 400}, {0, -600});
    scroll.addComponent<Image>();
    auto& sr = scroll.addComponent<ScrollRect>();
    // Without inertia the content stops where the drag leaves it, so the positions below can be
    // computed exactly.
    sr.inertia = false;
    Node& viewport = box(scroll, "Viewport", {600, 400});
    viewport.addComponent<Mask>();
    Node& content = box(viewport, "Content", {600, 1000});
    // Anchors and pivot all go to the top centre, so a position of zero lines up the top edges of
    // content and viewport, and scrolling down means moving the content up.
    content.transform().anchorMin = content.transform().anchorMax = content.transform().pivot = {0.5f, 1};
    content.transform().anchoredPosition = {0, 0};
    int rowClicks = 0;
    // The row is as large as the content, so a drag anywhere in the viewport starts on top of its
    // button.
    Node& row = box(content, "Row", {600, 1000});
    row.addComponent<Image>();
    EventToken rt = row.addComponent<Button>().onClick.subscribe([&] { ++rowClicks; });
    int begins = 0, ends = 0;
    EventToken b = sr.onDragBegin.subscribe([&](const PointerEvent&) { ++begins; });
    EventToken e = sr.onDragEnd.subscribe([&](const PointerEvent&) { ++ends; });
    EXPECT_FLOAT_EQ(sr.verticalNormalizedPosition(), 1.f);  // at the top
    ASSERT_TRUE(ui.drag("Canvas/Scroll", {0, 300}));
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(rowClicks, 0);
    // Dragging up by 300 uses half of the 600 available, taking the position from 1 to 0.5.
    EXPECT_NEAR(sr.verticalNormalizedPosition(), 1.f - 300.f / 600.f, 1e-3);
    ui.drag("Canvas/Scroll", {0, 5000});  // clamped at the bottom
    EXPECT_NEAR(sr.verticalNormalizedPosition(), 0.f, 1e-4);
    // Parts of the content outside the viewport take no hits.
    scenes.raycast({540, 960 - 600 + 250});
    // The point is at y 610. Scrolled to the bottom, the content reaches from y 160 to 1160 and so
    // lies under it, but the mask ends at 560 and nothing else is there to hit.
    EXPECT_EQ(scenes.raycast({540, 960 - 600 + 250}), nullptr);
    // The row's centre is now at y 660, above the viewport, so the tap has to land on the part
    // that still shows.
    ui.tap("Canvas/Scroll/Viewport/Content/Row");
    EXPECT_EQ(rowClicks, 1);  // a plain tap still reaches the row
    scenes.scroll(scroll.worldRect().center(), {0, -150});  // the wheel, towards the top
    ui.frame();
    EXPECT_NEAR(sr.verticalNormalizedPosition(), 150.f / 600.f, 1e-3);
}

TEST_F(SceneInput, BackKeyAndFirstPressAreSeenForOneFrame) {
    ui.pressBack();
    // pressKey ran the frame in which the key went down; the next frame it is gone.
    scenes.processInput();
    EXPECT_FALSE(scenes.keyDownThisFrame(Key::Back));
    // A key sent directly is not visible until processInput() has run, unlike pressBack(), which
    // runs a frame itself.
    scenes.keyDown(Key::Back);
    scenes.processInput();
    EXPECT_TRUE(scenes.keyDownThisFrame(Key::Back));
    scenes.pointerDown({10, 10});
    scenes.processInput();
    EXPECT_TRUE(scenes.pointerPressedThisFrame());
    // No release was sent, so the pointer is still held; what ends after one round of input is the
    // press, not the contact.
    scenes.processInput();
    EXPECT_FALSE(scenes.pointerPressedThisFrame());
}

TEST_F(SceneInput, ToggleFlipsOnTapAndSetWithoutNotifyStaysQuiet) {
    Node& t = box(*canvas, "Sound", {120, 120}, {0, 400});
    t.addComponent<Image>();
    // The mark is created before the toggle is added. The toggle starts off, and the mark is
    // hidden from then on without any tap.
    Node& mark = box(t, "Checkmark", {80, 80});
    auto& toggle = t.addComponent<Toggle>();
    std::vector<bool> changes;
    EventToken tk = toggle.onValueChanged.subscribe([&](bool v) { changes.push_back(v); });
    EXPECT_FALSE(mark.activeSelf());
    ui.tap("Canvas/Sound");
    EXPECT_TRUE(toggle.isOn());
    EXPECT_TRUE(mark.activeSelf());
    toggle.setIsOnWithoutNotify(false);
    EXPECT_FALSE(mark.activeSelf());
    // Only the tap is recorded: setting the value quietly updated the checkmark but raised no
    // event.
    EXPECT_EQ(changes, (std::vector<bool>{true}));
}

// Adds an input field above the button, covering y 1200 to 1320, so the two never overlap. The
// base constructor has already made the canvas by the time this one uses it.
class SceneInputField : public SceneInput {
protected:
    SceneInputField() {
        Node& f = box(*canvas, "Field", {600, 120}, {0, 300});
        f.addComponent<Image>();
        box(f, "Text", {580, 100}).addComponent<Text>();
        box(f, "Placeholder", {580, 100}).addComponent<Text>().setText("Username");
        field = &f.addComponent<InputField>();
        changed = field->onValueChanged.subscribe([this](const std::string& s) { values.push_back(s); });
        ended = field->onEndEdit.subscribe([this](const std::string& s) { endings.push_back(s); });
    }
    // What the user sees in the child Text, which can differ from field->text(), as with masked
    // passwords.
    std::string shown() { return scenes.require("Canvas/Field/Text").getComponent<Text>()->text(); }
    InputField* field = nullptr;
    std::vector<std::string> values, endings;
    EventToken changed, ended;
};

TEST_F(SceneInputField, TypingGoesToTheTappedFieldAndReturnEndsTheEdit) {
    EXPECT_TRUE(scenes.require("Canvas/Field/Placeholder").activeSelf());
    ASSERT_TRUE(ui.type("Canvas/Field", "ann"));
    EXPECT_TRUE(field->focused());
    EXPECT_EQ(field->text(), "ann");
    EXPECT_EQ(shown(), "ann");
    EXPECT_FALSE(scenes.require("Canvas/Field/Placeholder").activeSelf());
    ui.pressKey(Key::Backspace);
    ui.pressKey(Key::Return);
    EXPECT_FALSE(field->focused());
    // The three typed letters arrive as one change, and the backspace as a second.
    EXPECT_EQ(values, (std::vector<std::string>{"ann", "an"}));
    EXPECT_EQ(endings, (std::vector<std::string>{"an"}));
    ui.tap("Canvas/Field");
    ui.tap("Canvas/Play");  // tapping elsewhere leaves the field too
    EXPECT_FALSE(field->focused());
    // The second edit ended without a change, and onEndEdit was still raised. The tap that took
    // the focus away also clicked the button.
    EXPECT_EQ(endings.size(), 2u);
    EXPECT_EQ(clicks, 1);
}

TEST_F(SceneInputField, PasswordsAreMaskedButKeepTheirText) {
    field->setContentType(InputField::ContentType::Password);
    ui.type("Canvas/Field", "s3cr\xC3\xA9t");  // 6 characters, one of them two bytes
    EXPECT_EQ(field->text(), "s3cr\xC3\xA9t");
    EXPECT_EQ(shown(), "******");
    EXPECT_EQ(ui.text("Canvas/Field"), "s3cr\xC3\xA9t");
    // Backspace removes whole characters: the first takes the "t", the second both bytes of the
    // accented letter, leaving "s3cr".
    ui.pressKey(Key::Backspace);
    ui.pressKey(Key::Backspace);
    EXPECT_EQ(field->text(), "s3cr");
}

// One row of the filter table: what is typed and what the field must keep. A limit of 0 means no
// limit.
struct ContentCase {
    InputField::ContentType type;
    int limit;
    const char* typed;
    const char* kept;
};

TEST_F(SceneInputField, ContentTypesAndLimitFilterWhatIsTyped) {
    using T = InputField::ContentType;
    // Filters drop or adjust characters rather than refuse the input. In the Name row the double
    // space shrinks to one, the digit goes, and each word gets one capital, the letter after the
    // apostrophe staying small. The email rows lose the space, the second "@", the repeated dot
    // and a leading "@". The last row shows that the limit counts characters, not bytes: three
    // two-byte letters of four remain.
    const ContentCase cases[] = {
        {T::Standard, 0, "Hi there!\x01", "Hi there!"},
        {T::Alphanumeric, 0, "ab c-1_2", "abc12"},
        {T::Name, 0, "jOHN  o'neil3", "John O'neil"},
        {T::EmailAddress, 0, "a b@@x..y.com", "ab@x.y.com"},
        {T::EmailAddress, 0, "@first", "first"},
        {T::IntegerNumber, 0, "-12-3a4", "-1234"},
        {T::Standard, 5, "abcdefgh", "abcde"},
        {T::Password, 3, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9"},
    };
    for (const ContentCase& c : cases) {
        SCOPED_TRACE(c.typed);
        // All rows share one field, so it is emptied first to keep the text of the previous row
        // out of the result.
        field->setTextWithoutNotify("");
        field->setContentType(c.type);
        field->setCharacterLimit(c.limit);
        ui.type("Canvas/Field", c.typed);
        EXPECT_EQ(field->text(), c.kept);
    }
    // The last row left the field as a password with a limit of 3.
    field->setCharacterLimit(0);
    field->setContentType(T::Alphanumeric);
    field->setText("x y");  // code goes through the same rules
    EXPECT_EQ(field->text(), "xy");
}

// type() needs the field to take the focus first; when it does not, the call fails with a message
// and no text gets in.
TEST_F(SceneInputField, ANonInteractableFieldTakesNoFocus) {
    field->interactable = false;
    EXPECT_FALSE(ui.type("Canvas/Field", "abc"));
    EXPECT_EQ(field->text(), "");
    EXPECT_NE(ui.lastError().find("did not take the focus"), std::string::npos);
}

}  // namespace
}  // namespace zorvex::scene
