/*
 * Fills the inside of a dialog window and stacks its visible parts in the frame. bind() runs once,
 * finds the parts and clones the hidden templates into fixed sets of blocks, fields and buttons.
 * ResetAll() hides what the last dialog used, the setters then switch on and fill what the next
 * one needs, and arrange() reads those active states and sizes to place the rows from top to
 * bottom. For the challenge strip, the end of a drag chooses a resting position and update()
 * glides towards it.
 */
#include "app/dialogs/popup_content.h"

#include <algorithm>
#include <cmath>

#include "app/dialogs/popup_window.h"
#include "app/sound/sound_manager.h"
#include "platform/log.h"
#include "platform/scene/scene_manager.h"

namespace zorvex {

using scene::Color;
using scene::Node;

namespace {

constexpr float kSidePadding = 50;
constexpr float kTopPadding = 36;
constexpr float kBottomPadding = 36;
constexpr float kLoneTitleSidePadding = 96;  // clear of the frame's corner stars
constexpr float kChallengeAreaHeight = 310;
constexpr float kChallengePlayHeight = 300;
constexpr float kChallengeSpacing = 40;

// Collects the strings listed under a key. A value that is no object, a missing key or something
// other than an array gives an empty list, and entries that are not strings are skipped.
std::vector<std::string> readNames(const json& values, std::string_view key) {
    std::vector<std::string> out;
    if (values.type() != jsonType::_object || !values.has(key)) return out;
    json list = values.value(static_cast<std::size_t>(values.indexOf(key)));
    if (list.type() != jsonType::_array) return out;
    for (std::size_t i = 0; i < list.length(); ++i)
        if (list.value(i).type() == jsonType::_string) out.push_back(list.value(i).string_value());
    return out;
}

// Top-stretched placement of a part inside the frame: `top` units below the frame's top edge.
void placeRow(Node& n, float top, float height, float sidePadding = kSidePadding) {
    scene::RectTransform& t = n.transform();
    t.anchorMin = {0, 1};
    t.anchorMax = {1, 1};
    t.pivot = {0.5f, 1};
    t.anchoredPosition = {0, -top};
    // With the anchors stretched across the parent, the width is a difference from the parent's: a
    // padding of 50 makes the row 100 narrower than the frame, 50 on either side.
    t.sizeDelta = {-2 * sidePadding, height};
}

// A block or profile: "Portrait/Image" (or "Portrait"), "Name" and a value text.
void fillBlock(Node* block, const std::string& name, const std::string& value, const std::string& img, std::string_view valueName) {
    // Callers pass optional parts straight in, so a missing block is simply not filled.
    if (!block) return;
    if (Node* n = block->findOptional("Name"))
        if (auto* t = n->getComponent<scene::Text>()) t->setText(name);
    if (Node* n = block->findOptional(valueName))
        if (auto* t = n->getComponentInChildren<scene::Text>(true)) t->setText(value);
    Node* portrait = block->findOptional("Portrait/Image");
    if (!portrait) portrait = block->findOptional("Portrait");
    if (portrait)
        if (auto* i = portrait->getComponent<scene::Image>()) {
            const std::string picture = img.empty() ? std::string() : PopupWindow::ResolvePicture({}, img);
            i->sprite = picture.empty() ? std::string("no-winner-avatar") : picture;
            i->color = Color::white();
        }
}

}  // namespace

void PopupContent::configure(const json& values) {
    // These two lists are what SetFrameImage() and SetImage() later hand to ResolvePicture() along
    // with the wanted name.
    frames = readNames(values, "frames");
    images = readNames(values, "images");
}

void PopupContent::bind() {
    if (bound_) return;
    // Set before the work starts, because SetChallengeMode() at the end calls bind() again and
    // would otherwise recurse without end.
    bound_ = true;
    Node& self = node();
    rectTrans = &self;
    // Has to be known before the buttons are built below, as they keep this pointer to close the
    // window.
    popupWindow = self.parent() ? self.parent()->getComponentInParent<PopupWindow>() : nullptr;
    // The frame, the image, its overlay and the groups for fields and buttons are used without a
    // null check, so a layout must contain them. The challenge parts are optional and are tested
    // wherever they are used.
    frame = bindChild(kFrame)->getComponent<scene::Image>();
    titleLabel = LabelControl(bindChild(kTitle));
    titleSeparator = bindChild(kSeparator);
    messageTrans = bindChild(kMessage);
    messageLabel = LabelControl(bindChild(kMessageText));
    tapToContinueObj = bindChild(kTapToContinue);

    imageGroup = bindChild(kImageGroup);
    Node* imageNode = bindChild(kImage);
    image = imageNode->getComponent<scene::Image>();
    imageButton = imageNode->getComponent<scene::Button>();
    imageOverlay = bindChild(kImageOverlay)->getComponent<scene::Image>();
    if (imageButton) tokens_ += imageButton->onClick.subscribe([this] { pressImage(); });

    // Challenge area: a horizontal strip of profile blocks made from the first block.
    challengeObject = bindChild(kChallengeObject);
    if (challengeObject) {
        if (Node* scroll = bindChild(kChallengeScroll)) {
            challengeScrollRect = scroll->getComponent<scene::ScrollRect>();
            challengeContentOverlay = bindChild(kChallengeOverlay);
            if (challengeScrollRect) {
                challengeContentTrans = challengeScrollRect->content();
                tokens_ += challengeScrollRect->onDragBegin.subscribe([this](const scene::PointerEvent&) { onChallengeDragBegin(); });
                tokens_ += challengeScrollRect->onDragEnd.subscribe([this](const scene::PointerEvent&) { onChallengeDragEnd(); });
            }
        }
        challengeUndos = bindChild(kChallengeUndos);
        if (challengeUndos) {
            challengeUndosLabel = LabelControl(bindChild(kChallengeUndosText));
            if (Node* up = bindChild(kChallengeButtonUp)) challengeButtonUp = up->getComponent<scene::Button>();
            if (Node* down = bindChild(kChallengeButtonDown)) challengeButtonDown = down->getComponent<scene::Button>();
        }
    }
    if (challengeContentTrans && challengeContentTrans->childCount() > 0) {
        challengeBlock = challengeContentTrans->child(0);
        // The first child is only the pattern for the clones and stays hidden; its width is kept
        // as the measure for the whole strip.
        challengeBlock->setActive(false);
        challengeBlockWidth = challengeBlock->size().x;
        for (int i = 0; i < MAX_CHALLENGEBLOCKS; ++i) {
            const std::string name = "[ChallengeBlock" + std::to_string(i + 1) + "]";
            // A block that already carries the name, such as "[ChallengeBlock1]", is reused
            // instead of cloned. Fields and buttons below follow the same scheme.
            Node* block = challengeContentTrans->findOptional(name);
            if (!block) {
                block = &scene::instantiate(*challengeBlock, challengeContentTrans);
                block->setName(name);
            }
            block->setActive(true);
            challengeBlocks[static_cast<std::size_t>(i)] = block;
        }
        // Anything else below the strip (left over from an earlier layout) goes.
        for (std::size_t i = 1; i < challengeContentTrans->childCount(); ++i) {
            Node* c = challengeContentTrans->child(i);
            if (std::find(challengeBlocks.begin(), challengeBlocks.end(), c) == challengeBlocks.end()) c->destroy();
        }
    }

    challengePlayObject = bindChild(kChallengePlay);
    if (challengePlayObject) {
        challengePlayProfileLeft = bindChild(kProfileLeft);
        challengePlayProfileRight = bindChild(kProfileRight);
        challengePlayRounds = LabelControl(bindChild(kRounds));
    }

    groupFields = bindChild(kInputFields);
    groupFieldsCanvas = groupFields->getComponent<scene::Canvas>();
    inputField = bindChild(kInputField);
    // The template itself is never shown; ShowInputFields() switches the numbered copies on and
    // off.
    inputField->setActive(false);
    for (int i = 0; i < MAX_INPUTFIELDS; ++i) {
        const std::string name = "[InputField" + std::to_string(i + 1) + "]";
        Node* f = groupFields->findOptional(name);
        if (!f) {
            f = &scene::instantiate(*inputField, groupFields);
            f->setName(name);
        }
        // This is null when the node has no input field component, which is why the users of the
        // array test the entry.
        inputFields[static_cast<std::size_t>(i)] = f->getComponent<scene::InputField>();
    }

    groupButtons = bindChild(kButtons);
    button = bindChild(kButton);
    button->setActive(false);
    for (int i = 0; i < MAX_BUTTONS; ++i) {
        const std::string name = "[Button" + std::to_string(i + 1) + "]";
        Node* b = groupButtons->findOptional(name);
        if (!b) {
            b = &scene::instantiate(*button, groupButtons);
            b->setName(name);
        }
        // Held by pointer because a ButtonControl cannot be copied and its click handler relies on
        // its address.
        buttons[static_cast<std::size_t>(i)] = std::make_unique<ButtonControl>(b, popupWindow);
    }
    // Leaves both challenge views hidden. The count is read only for a list, so -1 has no effect
    // here.
    SetChallengeMode(PopupType::ChallengeAlert, -1);
}

float PopupContent::height() const { return rectTrans ? rectTrans->size().y : 0.f; }
void PopupContent::setHeight(float value) {
    if (rectTrans) rectTrans->setHeight(value);
}

// Brings the content back to a blank state and must come before a new dialog is filled, since the
// setters only switch parts on. Text colours, font sizes and placeholders are not reset, so a
// dialog that depends on them has to set them.
void PopupContent::ResetAll() {
    bind();
    HideTitle();
    if (auto* s = titleLabel.shadow()) s->offset = {0, -4};
    _selected = 0;
    targetPos = 0;
    centering = false;
    if (challengeObject) challengeObject->setActive(false);
    if (challengeUndos) challengeUndos->setActive(false);
    if (challengePlayObject) challengePlayObject->setActive(false);
    // Dropping the tokens keeps the previous dialog's callbacks off the arrows.
    upToken_.reset();
    downToken_.reset();
    messageTrans->setActive(false);
    // With a count of zero this only hides the group; old input is cleared when fields are next
    // shown.
    ShowInputFields(0, 0);
    ShowButtons(0, 0);
    SetActiveTapToContinue(false);
    frame->node().setActive(false);
    image->sprite.clear();
    imageOverlay->sprite.clear();
    image->node().setActive(false);
    imageOverlay->node().setActive(false);
    imageGroup->setActive(false);
    imageButtonAction = nullptr;
    flags = NONE;
    // Buttons are reused between dialogs, so a disabled state, an old callback or its DONT_CLOSE
    // flag must not carry over.
    for (auto& b : buttons) {
        b->setInteractable(true);
        b->SetAction(nullptr, ButtonControl::NONE);
    }
}

void PopupContent::HideTitle() {
    bind();
    titleLabel.SetActive(false);
    if (titleSeparator) titleSeparator->setActive(false);
}

void PopupContent::SetFrameImage(const std::string& name) {
    bind();
    const std::string picture = name.empty() ? std::string() : PopupWindow::ResolvePicture(frames, name);
    frame->sprite = picture;
    // An empty or unresolved name makes the frame transparent but keeps it active, because
    // arrange() still measures it to place the parts.
    frame->color = picture.empty() ? Color::clear() : Color::white();
    frame->node().setActive(true);
}

LabelControl& PopupContent::SetTitle(const std::string& text) {
    bind();
    titleLabel.setText(text);
    titleLabel.SetActive(true);
    frame->node().setActive(true);
    return titleLabel;
}

// Also sets the font size, box height and shadow back to the standard title look. A caller that
// wants other values has to apply them to the returned label afterwards.
LabelControl& PopupContent::SetTitle(const std::string& text, Color color) {
    bind();
    titleLabel.setColor(color);
    titleLabel.FontSize(106);
    // This is a lower limit, not the final height: arrange() takes the larger of it and the
    // measured height of the text.
    titleLabel.SetContentHeight(70);
    if (auto* s = titleLabel.shadow()) {
        s->offset = {0, -4};
        s->color = lightShadowOf(color, 0.5f);
    }
    return SetTitle(text);
}

LabelControl& PopupContent::SetTitle(const std::string& text, Color color, Color shadowColor) {
    SetTitle(text, color);
    // Must follow the call above, which writes a shadow colour derived from the title colour.
    if (auto* s = titleLabel.shadow()) s->color = shadowColor;
    return titleLabel;
}

LabelControl& PopupContent::SetTitleWithSeparator(const std::string& text, Color color) {
    SetTitle(text, color);
    // The separator stays on until HideTitle() or ResetAll(); setting another plain title does not
    // remove it.
    if (titleSeparator) titleSeparator->setActive(true);
    return titleLabel;
}

LabelControl& PopupContent::SetTitleWithSeparator(const std::string& text, Color color, Color shadowColor) {
    SetTitle(text, color, shadowColor);
    if (titleSeparator) titleSeparator->setActive(true);
    return titleLabel;
}

LabelControl& PopupContent::SetMessage(const std::string& text) {
    bind();
    messageLabel.setText(text);
    messageTrans->setActive(true);
    messageLabel.SetActive(true);
    frame->node().setActive(true);
    return messageLabel;
}

LabelControl& PopupContent::SetMessage(const std::string& text, Color color) {
    bind();
    messageLabel.setColor(color);
    // The shadow is a darkened form of the text colour at half opacity: {1, 0.5, 0} gives {0.3,
    // 0.15, 0} with alpha 0.5.
    if (auto* s = messageLabel.shadow()) s->color = {0.3f * color.r, 0.3f * color.g, 0.3f * color.b, 0.5f};
    return SetMessage(text);
}

LabelControl& PopupContent::SetMessage(const std::string& text, Color color, Color shadowColor) {
    SetMessage(text, color);
    if (auto* s = messageLabel.shadow()) s->color = shadowColor;
    return messageLabel;
}

// Only prepares the field; ShowInputFields() makes it visible. The two may come in either order,
// as showing clears the typed text but neither the placeholder nor the content type. An index out
// of range is ignored.
void PopupContent::SetInputField(int idx, const std::string& text, scene::InputField::ContentType contentType) {
    bind();
    if (idx < 0 || idx >= MAX_INPUTFIELDS) return;
    scene::InputField* f = inputFields[static_cast<std::size_t>(idx)];
    if (!f) return;
    f->setPlaceholder(text);
    f->setContentType(contentType);
}

scene::InputField* PopupContent::GetInputField(int idx) const {
    if (idx < 0 || idx >= MAX_INPUTFIELDS) return nullptr;
    return inputFields[static_cast<std::size_t>(idx)];
}

void PopupContent::ShowInputFields(int n, float height) {
    bind();
    if (n <= 0) {
        groupFields->setActive(false);
        return;
    }
    for (int i = 0; i < MAX_INPUTFIELDS; ++i) {
        scene::InputField* f = inputFields[static_cast<std::size_t>(i)];
        if (!f) continue;
        // Cleared without notifying, so listeners do not take the reset for typing. Fields that
        // stay hidden are cleared as well.
        f->setTextWithoutNotify("");
        f->node().setActive(i < n);
    }
    groupFields->setHeight(height);
    groupFields->setActive(true);
    frame->node().setActive(true);
    // Raised for a moment, so the fields are sorted above the frame again.
    if (groupFieldsCanvas) {
        // The flag keeps the raise to a single step: a second call before the delay is over does
        // not add another 1, which the one lowering would not take back.
        if (!fieldsRaised_) {
            groupFieldsCanvas->sortingOrder += 1;
            fieldsRaised_ = true;
        }
        // A pending lowering is dropped and started afresh, so the delay counts from the latest
        // call.
        if (lowerFields_) routines().stop(lowerFields_);
        // The object is passed as a parameter, not captured: a coroutine keeps its parameters in
        // its own frame, while captures would die with the temporary lambda at the first
        // suspension.
        lowerFields_ = startRoutine([](PopupContent* self) -> Routine {
            co_await seconds(0.01);
            if (self->fieldsRaised_) self->groupFieldsCanvas->sortingOrder -= 1;
            self->fieldsRaised_ = false;
            self->lowerFields_ = 0;
        }(this));
    }
}

// Takes back a raise that is still pending, so the canvas does not stay one step too high while
// the content is disabled. With the flag cleared, the delayed routine would not lower it a second
// time.
void PopupContent::onDisable() {
    if (fieldsRaised_ && groupFieldsCanvas) groupFieldsCanvas->sortingOrder -= 1;
    fieldsRaised_ = false;
    lowerFields_ = 0;
}

// Sets only the look. Whether the button is visible is up to ShowButtons(), and what it runs is up
// to SetButtonAction().
void PopupContent::SetButton(int idx, const std::string& text, Color color) {
    bind();
    ButtonControl* b = GetButton(idx);
    if (!b) return;
    b->setText(text);
    b->setColor(color);
}

void PopupContent::SetButtonAction(int idx, std::function<void()> callback, int param) {
    bind();
    if (ButtonControl* b = GetButton(idx)) b->SetAction(std::move(callback), param);
}

ButtonControl* PopupContent::GetButton(int idx) const {
    if (idx < 0 || idx >= MAX_BUTTONS) return nullptr;
    return buttons[static_cast<std::size_t>(idx)].get();
}

void PopupContent::ShowButtons(int n, float height) {
    bind();
    if (n <= 0) {
        groupButtons->setActive(false);
        return;
    }
    // Shows the first n buttons and hides the rest; an n above MAX_BUTTONS just shows them all.
    for (int i = 0; i < MAX_BUTTONS; ++i) buttons[static_cast<std::size_t>(i)]->SetActive(i < n);
    groupButtons->setHeight(height);
    groupButtons->setActive(true);
    frame->node().setActive(true);
}

// Treats the two pictures independently. A name that is empty or cannot be resolved leaves its
// image untouched, so the group appears only once a picture has been found, and an earlier picture
// remains until ResetAll().
void PopupContent::SetImage(const std::string& name, const std::string& nameOverlay) {
    bind();
    auto show = [this](scene::Image& target, const std::string& pictureName) {
        const std::string picture = pictureName.empty() ? std::string() : PopupWindow::ResolvePicture(images, pictureName);
        if (picture.empty()) return;
        target.sprite = picture;
        target.color = Color::white();
        // arrange() takes the height of the image row from this size.
        target.setNativeSize();
        target.node().setActive(true);
        imageGroup->setActive(true);
    };
    show(*image, name);
    show(*imageOverlay, nameOverlay);
}

void PopupContent::SetImageAction(std::function<void(scene::Vec2)> action, int param) {
    imageButtonAction = std::move(action);
    flags = param;
}

void PopupContent::SetFillAmount(float value) {
    bind();
    // Kept within 0 and 1, so a progress value of 1.2 shows a full overlay.
    imageOverlay->fillAmount = std::clamp(value, 0.f, 1.f);
}

void PopupContent::SetActiveTapToContinue(bool active) {
    if (tapToContinueObj) tapToContinueObj->setActive(active);
}

void PopupContent::pressImage() {
    // Without an action the image is mere decoration: no click sounds and the window stays open.
    if (!imageButtonAction) return;
    SoundManager::PlayClick(false);
    // As with the buttons, the window closes before the action runs, so the action can open
    // another dialog.
    if (!(flags & DONTCLOSE) && popupWindow) popupWindow->close();
    scene::Vec2 p = scenes().pointerPosition();
    const scene::Rect r = image->node().worldRect();
    // A press inside the image is reported as a fraction of its size: with the left edge at 100
    // and a width of 400, a pointer at 300 gives 0.5. Otherwise the pointer position is passed on
    // unchanged; the size test also prevents a division by zero.
    if (r.overlaps(scene::Rect{p.x, p.y, 1, 1}) && r.width > 0 && r.height > 0) p = {(p.x - r.x) / r.width, (p.y - r.y) / r.height};
    // Runs a copy, since the action may set a new image action or reset the content while it is
    // still running.
    std::function<void(scene::Vec2)> action = imageButtonAction;
    action(p);
}

float PopupContent::challengeLeftPadding() const {
    if (!challengeContentTrans) return 0;
    if (auto* g = challengeContentTrans->getComponent<scene::HorizontalLayoutGroup>()) return g->padding.left;
    return 0;
}

// Chooses between the play view and the strip of blocks, and sizes the strip. ChallengePlay shows
// only the two profiles, ChallengeAlert shows neither view, and of the other types only
// ChallengeList can scroll.
void PopupContent::SetChallengeMode(PopupType type, int count) {
    bind();
    if (type == PopupType::ChallengePlay) {
        if (challengePlayObject) challengePlayObject->setActive(true);
        if (challengeObject) challengeObject->setActive(false);
        return;
    }
    if (challengePlayObject) challengePlayObject->setActive(false);
    if (challengeObject) challengeObject->setActive(type != PopupType::ChallengeAlert);
    // The first block comes back when SetChallenger() fills it, so the mode has to be set before
    // the challengers.
    if (challengeBlocks[0]) challengeBlocks[0]->setActive(false);
    const bool list = type == PopupType::ChallengeList;
    // A negative count is treated as an empty list; any other mode has room for one block.
    const int n = list ? std::max(0, count) : 1;
    auto* group = challengeContentTrans ? challengeContentTrans->getComponent<scene::HorizontalLayoutGroup>() : nullptr;
    const float spacing = group ? group->spacing : kChallengeSpacing;
    if (group) group->padding.left = list ? 200.f : 0.f;
    if (challengeContentTrans) {
        // One block width is added to the room for the blocks: at a width of 300 and a spacing of
        // 40, three blocks give 300 + 3 * 340 = 1320.
        challengeContentTrans->setWidth(challengeBlockWidth + static_cast<float>(n) * (challengeBlockWidth + spacing));
    }
    if (challengeContentTrans && !list) {
        // A strip that does not scroll sits in the middle of its view.
        const scene::Node* view = challengeScrollRect ? challengeScrollRect->viewport() : nullptr;
        const float viewWidth = view ? view->size().x : 0.f;
        // A strip of 640 in a view of 1000 starts at 180. One wider than its view starts at 0, so
        // that its beginning is not cut off.
        challengeContentTrans->transform().anchoredPosition.x = std::max(0.f, (viewWidth - challengeContentTrans->size().x) / 2);
    }
    if (challengeScrollRect) {
        // A list opens at its first block, wherever the last one was left.
        if (list) challengeScrollRect->setHorizontalNormalizedPosition(0);
        challengeScrollRect->horizontal = list;
        challengeScrollRect->setEnabled(list);
    }
    if (challengeContentOverlay) challengeContentOverlay->setActive(list);
}

int PopupContent::challengeSteps() const {
    if (!challengeContentTrans) return 0;
    auto* group = challengeContentTrans->getComponent<scene::HorizontalLayoutGroup>();
    const float spacing = group ? group->spacing : kChallengeSpacing;
    const float left = group ? group->padding.left : 0.f;
    const float right = group ? group->padding.right : 0.f;
    const float step = challengeBlockWidth - spacing;
    // Guards the division below; callers take 0 to mean that there is nothing to snap to.
    if (step <= 0) return 0;
    return std::max(0, static_cast<int>((challengeContentTrans->size().x - challengeBlockWidth - left - right) / step));
}

// Stops the glide, which would otherwise pull against the finger.
void PopupContent::onChallengeDragBegin() { centering = false; }

void PopupContent::onChallengeDragEnd() {
    const int n = challengeSteps();
    if (n <= 0 || !challengeScrollRect) return;
    const float pos = std::clamp(challengeScrollRect->horizontalNormalizedPosition(), 0.f, 1.f);
    // Adding a half before the cut rounds to the nearest stop: with 3 steps, a position of 0.4
    // gives 1.7 and so stop 1, whose target is 1/3. The position is clamped first because a strip
    // can be dragged past its ends.
    _selected = static_cast<int>(static_cast<float>(n) * pos + 0.5f);
    targetPos = static_cast<float>(_selected) / static_cast<float>(n);
    centering = true;
}

void PopupContent::update() {
    if (centering && challengeScrollRect) {
        const float current = challengeScrollRect->horizontalNormalizedPosition();
        // The glide covers a share of the remaining distance in each frame, about 3% at 60 frames
        // a second, and so slows down near the target. The clamp makes a frame of half a second or
        // more land on the target instead of passing it.
        const float k = std::clamp(2.f * static_cast<float>(deltaTime()), 0.f, 1.f);
        // Ends the scroll view's own motion, which would compete with the glide.
        challengeScrollRect->stopMovement();
        challengeScrollRect->setHorizontalNormalizedPosition(current + (targetPos - current) * k);
    }
}

void PopupContent::fillProfile(Node* profile, const std::string& name, const std::string& value, const std::string& img) {
    fillBlock(profile, name, value, img, "Score");
}

// Fills both views at once: the strip's block gets the undo count, the right profile of the play
// view gets the round score. The profile is written even for an index out of range, and after
// several calls it shows the last challenger.
void PopupContent::SetChallenger(int idx, const std::string& name, const std::string& undosValue, const std::string& roundsScore,
                                 const std::string& img) {
    bind();
    if (idx >= 0 && idx < MAX_CHALLENGEBLOCKS) {
        Node* block = challengeBlocks[static_cast<std::size_t>(idx)];
        fillBlock(block, name, undosValue, img, "Undos");
        if (block) block->setActive(true);
    }
    fillProfile(challengePlayProfileRight, name, roundsScore, img);
}

void PopupContent::SetPlayer(const std::string& name, const std::string& undosValue, const std::string& roundsScore,
                             const std::string& img) {
    bind();
    // The player occupies the second block, the same one that SetChallenger() fills for index 1,
    // so the later of the two calls wins.
    Node* block = challengeBlocks[1];
    fillBlock(block, name, undosValue, img, "Undos");
    if (block) block->setActive(true);
    fillProfile(challengePlayProfileLeft, name, roundsScore, img);
}

void PopupContent::SetChallengeUndos(int value) { SetChallengeUndos(std::to_string(value)); }

void PopupContent::SetChallengeUndos(const std::string& value) {
    bind();
    if (!challengeUndos) return;
    // The visible row also makes arrange() reserve 130 more units below the strip.
    challengeUndos->setActive(true);
    challengeUndosLabel.setText(value);
}

// Replaces the handlers of both arrows; an empty callback leaves its arrow without one. These
// presses do not close the window, so the wager can be changed repeatedly.
void PopupContent::SetChallengeButtons(std::function<void()> buttonUp, std::function<void()> buttonDown) {
    bind();
    upToken_.reset();
    downToken_.reset();
    if (challengeButtonUp && buttonUp)
        upToken_ = challengeButtonUp->onClick.subscribe([f = std::move(buttonUp)] {
            SoundManager::PlayClick(false);
            f();
        });
    if (challengeButtonDown && buttonDown)
        downToken_ = challengeButtonDown->onClick.subscribe([f = std::move(buttonDown)] {
            SoundManager::PlayClick(false);
            f();
        });
}

void PopupContent::doAction() {
    if (popupWindow) popupWindow->close();
}

// Returns the height the text wants at the label's current width, and 0 without a text. The result
// is remembered together with the text, font size and width, and measured again only when one of
// them differs.
float PopupContent::NaturalHeight::of(const LabelControl& label) {
    scene::Text* t = label._textPro;
    if (!t || !label.trans) return 0;
    const float w = label.trans->size().x;
    if (t->text() == text && t->fontSize() == size && w == width) return height;
    // Measured at the label's own font size, whatever it was shrunk to last time.
    const bool autoSize = t->autoSize();
    const float minSize = t->minFontSize();
    t->setAutoSize(false);
    text = t->text();
    size = t->fontSize();
    width = w;
    height = t->preferredHeight();
    // Puts automatic sizing back as it was, so that the text can still shrink if its row turns out
    // lower than the measured height.
    t->setAutoSize(autoSize, minSize);
    return height;
}

// Walks down the frame with y as the top of the next free row, and skips hidden parts so that they
// leave no gap. It only places and sizes parts, so contents and active states must be set before
// it runs.
void PopupContent::arrange() {
    if (!bound_) return;
    Node& frameNode = frame->node();
    const float h = frameNode.size().y;
    float y = kTopPadding;
    const bool titleAlone = titleLabel.activeSelf() && !(titleSeparator && titleSeparator->activeSelf()) &&
                            !messageTrans->activeSelf() && !imageGroup->activeSelf() && !groupFields->activeSelf() &&
                            !groupButtons->activeSelf() && !(challengeObject && challengeObject->activeSelf()) &&
                            !(challengePlayObject && challengePlayObject->activeSelf());
    if (titleAlone) {
        // A title alone in its frame (a score) is drawn at its own size in the frame's middle:
        // the room a line keeps above and below its glyphs may reach past the frame's edges.
        const float th = std::max(titleLabel.trans->size().y, titleHeight_.of(titleLabel));
        // The offset may be negative: a title 240 high in a frame of 200 starts 20 above the top
        // edge.
        placeRow(*titleLabel.trans, (h - th) / 2, th, kLoneTitleSidePadding);
    } else if (titleLabel.activeSelf()) {
        // The title asks for its height at its own font size, within what the frame has.
        const float th = std::min(std::max(titleLabel.trans->size().y, titleHeight_.of(titleLabel)), std::max(0.f, h - y - kBottomPadding));
        placeRow(*titleLabel.trans, y, th);
        y += th + 8;
        if (titleSeparator && titleSeparator->activeSelf()) {
            placeRow(*titleSeparator, y, 8, kSidePadding + 40);
            // The line's own height of 8 plus a gap of 22 before the next part.
            y += 8 + 22;
        }
    }
    if (challengeObject && challengeObject->activeSelf()) {
        // The strip, with the wager's arrows below it when they show.
        const float ch = kChallengeAreaHeight + (challengeUndos && challengeUndos->activeSelf() ? 130.f : 0.f);
        placeRow(*challengeObject, y, ch, 0);
        y += ch + 10;
    }
    if (imageGroup->activeSelf()) {
        // A hidden picture does not count towards the height, and when both show, the taller one
        // decides, as they share the row.
        const float ih = std::max(image->node().activeSelf() ? image->node().size().y : 0.f,
                                  imageOverlay->node().activeSelf() ? imageOverlay->node().size().y : 0.f);
        scene::RectTransform& t = imageGroup->transform();
        // Unlike the other rows, this group is centred on the top edge at its own width instead of
        // being stretched.
        t.anchorMin = t.anchorMax = {0.5f, 1};
        t.pivot = {0.5f, 1};
        t.anchoredPosition = {0, -y};
        const float iw = std::max(image->node().size().x, imageOverlay->node().size().x);
        t.sizeDelta = {iw, ih};
        y += ih + 16;
    }
    if (challengePlayObject && challengePlayObject->activeSelf()) {
        placeRow(*challengePlayObject, y, kChallengePlayHeight, 20);
        y += kChallengePlayHeight + 10;
    }
    const bool fields = groupFields->activeSelf();
    const bool extra = groupButtons->activeSelf();
    // The line that asks for a tap needs 60 more, which raises the space kept free below the
    // message from 36 to 96.
    const float bottom = kBottomPadding + (tapToContinueObj && tapToContinueObj->activeSelf() ? 60.f : 0.f);
    if (messageTrans->activeSelf()) {
        // Alone below the rest it takes what the frame has left (and shrinks to fit it).
        float mh = !fields && !extra ? std::max(0.f, h - y - bottom) : messageHeight_.of(messageLabel);
        placeRow(*messageTrans, y, mh);
        y += mh + 16;
    }
    if (fields) {
        // The height given to ShowInputFields() is used as it is; nothing is measured here.
        const float fh = groupFields->size().y;
        placeRow(*groupFields, y, fh);
        y += fh + 16;
    }
    // The buttons come last, so y is not moved on. Their height is the one given to ShowButtons().
    if (extra) placeRow(*groupButtons, y, groupButtons->size().y);
}

}  // namespace zorvex
