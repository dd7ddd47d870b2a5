/*
 * Builds, stacks, lays out and closes dialog windows. The first window to wake becomes the
 * persistent instance and stays hidden until rebuild() resets it, applies a template and starts
 * the pop-in; with NEW_INSTANCE, rebuild() does this on a clone pushed onto instances. The setters
 * only record contents and switch parts on or off, while arrange() turns the visible parts into
 * positions every frame. The static functions act on instance or on the newest copy. globalDepth
 * follows the stack, so opening and closing copies must keep it in step with instances.
 */
#include "app/dialogs/popup_window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/dialogs/popup_window_control.h"
#include "app/dialogs/tutorial_flag.h"
#include "platform/log.h"
#include "platform/scene/layout_file.h"
#include "platform/scene/pictures.h"
#include "platform/scene/scene_manager.h"

namespace zorvex {

using scene::Color;
using scene::Node;

PopupWindow* PopupWindow::instance = nullptr;
std::vector<PopupWindow*> PopupWindow::instances;
int PopupWindow::globalDepth = 0;

namespace {
// The window this frame's press belongs to, fixed by the first window that asks in the frame,
// before any of them has acted on the press (a page turned or a copy closed).
std::uint64_t pressFrame = ~std::uint64_t{0};
// Only compared by address, never dereferenced. Together with the all-ones frame number, which
// stands for no frame yet, it is cleared when that window is destroyed.
const PopupWindow* pressWindow = nullptr;

// Each visible button row lifts whatever lies above it by kRowHeight + kRowGap, 170 units.
constexpr float kPanelTop = 40;
constexpr float kPanelBottom = 56;
constexpr float kRowHeight = 150;
constexpr float kRowGap = 20;
constexpr float kSide = 60;
constexpr float kUndosHeight = 120;
constexpr double kScaleInSeconds = 0.22;

// Stretches the node across its parent, with its top edge `top` units below the parent's. A
// negative sizeDelta narrows a stretched node: in a 900 wide panel, side 60 gives -120, so 780
// remain.
void placeTop(Node& n, float top, float height, float side) {
    scene::RectTransform& t = n.transform();
    t.anchorMin = {0, 1};
    t.anchorMax = {1, 1};
    t.pivot = {0.5f, 1};
    t.anchoredPosition = {0, -top};
    t.sizeDelta = {-2 * side, height};
}

void placeBottom(Node& n, float bottom, float height, float side) {
    scene::RectTransform& t = n.transform();
    t.anchorMin = {0, 0};
    t.anchorMax = {1, 0};
    t.pivot = {0.5f, 0};
    t.anchoredPosition = {0, bottom};
    t.sizeDelta = {-2 * side, height};
}

// Fills the parent's height at a fixed width; x is the offset of the node's centre from the
// parent's centre.
void placeCentered(Node& n, float x, float width) {
    scene::RectTransform& t = n.transform();
    t.anchorMin = {0.5f, 0};
    t.anchorMax = {0.5f, 1};
    t.pivot = {0.5f, 0.5f};
    t.anchoredPosition = {x, 0};
    t.sizeDelta = {width, 0};
}

// Overshoots a little, then settles: the panel pops in.
float easeOutBack(float t) {
    // Runs from 0 at t = 0 to exactly 1 at t = 1, passing about 1.1 on the way. In update() that
    // makes the panel peak near 1.04 of its size.
    const float c1 = 1.70158f, c3 = c1 + 1;
    const float u = t - 1;
    return 1 + c3 * u * u * u + c1 * u * u;
}

}  // namespace

// An assigned name counts only if the catalogue has that picture; otherwise the search goes on
// with the folder name and then the bare one. So "icon_offer" is tried as "PopupWindow/icon_offer"
// before "icon_offer".
std::string PopupWindow::ResolvePicture(const std::vector<std::string>& assigned, std::string_view name) {
    if (name.empty()) return {};
    for (const std::string& a : assigned)
        if (a == name && scene::Pictures::find(a)) return a;
    // The dialog pictures are drawn into the shared catalogue; a name may carry the folder.
    const std::string inFolder = std::string(RESOURCE_PATH) + std::string(name);
    if (scene::Pictures::find(inFolder)) return inFolder;
    if (scene::Pictures::find(name)) return std::string(name);
    return {};
}

std::unique_ptr<ButtonControl> PopupWindow::makeButton(const scene::BoundChild& child) {
    Node* n = bindChild(child);
    if (!n) return nullptr;
    return std::make_unique<ButtonControl>(n, this);
}

// Runs once per window, whichever of awake(), rebuild() or ResetAll() comes first, so a fresh
// clone can be used without relying on its awake() having run.
void PopupWindow::bind() {
    if (bound_) return;
    bound_ = true;
    Node& self = node();
    rootCanvas = self.getComponent<scene::Canvas>();
    canvasGroup = self.getComponent<scene::CanvasGroup>();
    baseImage = bindChild(kBackground);
    pivot_ = bindChild(kPivot);
    // The resting scale every pop-in is measured from. It has to be read before the first tween
    // shrinks the pivot.
    pivotScale_ = pivot_->transform().localScale;
    windowTrans = bindChild(kPanel);
    window = windowTrans->getComponent<scene::Image>();
    titleLabel = LabelControl(bindChild(kTitle));
    popupIcon = self.getComponentInChildren<PopupHeader>(true);
    popupContent = self.getComponentInChildren<PopupContent>(true);
    if (popupIcon) popupIcon->bind();
    if (popupContent) {
        popupContent->bind();
        // The content and its buttons need to point at the window they sit in, so each copy sets
        // these links for itself.
        popupContent->popupWindow = this;
        for (auto& b : popupContent->buttons)
            if (b) b->popupWindow = this;
    }
    challengeUndos = bindChild(kUndos);
    challengeUndosLabel = LabelControl(bindChild(kUndosText));
    textLabel = LabelControl(bindChild(kButtonsTitle));
    topRow_ = bindChild(kTopRow);
    bottomRow_ = bindChild(kBottomRow);
    closeButton = makeButton(kCloseButton);
    button0 = makeButton(kButton0);
    button1 = makeButton(kButton1);
    button2 = makeButton(kButton2);
    buttonFB = makeButton(kButtonFB);
}

void PopupWindow::configure(const json& values) {
    scene::LayoutValues v(values, scene::LayoutContext::current());
    json templates;
    if (!v.object("templates", templates)) v.fail("templates", "missing: a dialog window lays itself out from its templates");
    // Stacked copies are made from the same values: they share what the first window read.
    static json lastRead;
    static std::shared_ptr<const PopupTemplates> last;
    // The parsed templates are shared through a const pointer and parsed again only when the
    // values differ. Windows that already hold the earlier set keep it alive.
    if (!last || !lastRead.same(templates)) {
        last = PopupTemplates::read(templates);
        lastRead = templates;
    }
    templates_ = last;
    v.finish({"type", "enabled"});
}

void PopupWindow::layoutTemplate(PopupType t) {
    if (!templates_) throw scene::SceneError("PopupWindow '" + node().path() + "': no templates");
    // The tutorial flag is read at each build, so a change of the flag shows up at the next
    // rebuild(), not in a window already open.
    templates_->get(t, TutorialFlag::IsActive()).apply(*this);
}

void PopupWindow::awake() {
    bind();
    if (instance) return;  // a stacked copy, or a second window scene
    instance = this;
    if (auto* m = scene::SceneManager::current()) m->dontDestroyOnLoad(node());
    // Prepared but unseen: inactive and at alpha 0 until rebuild() sets the alpha and activates
    // the node.
    setDepth(DEPTH_STEP);
    setAlpha(0);
    node().setActive(false);
}

void PopupWindow::onDestroy() {
    // Only the persistent window resets the depth; a destroyed copy merely leaves the list, since
    // close() has already settled the depth for it.
    if (instance == this) {
        instance = nullptr;
        globalDepth = 0;
    }
    std::erase(instances, this);
    if (pressWindow == this) {
        pressWindow = nullptr;
        pressFrame = ~std::uint64_t{0};
    }
}

// The value is added to each canvas's present order, which keeps the canvases' order among
// themselves. Calls therefore accumulate: 100 and then 200 raise the canvases by 300 while depth
// reads 200.
void PopupWindow::setDepth(int value) {
    depth = value;
    std::vector<scene::Canvas*> canvases;
    node().getComponentsInChildren(canvases, true);
    for (scene::Canvas* c : canvases) c->sortingOrder += value;
}

float PopupWindow::alpha() const { return canvasGroup ? canvasGroup->alpha : 1.f; }
void PopupWindow::setAlpha(float value) {
    if (canvasGroup) canvasGroup->alpha = std::clamp(value, 0.f, 1.f);
}

// The order matters: the reset hides every optional part, the template then fills the window, and
// the close button is switched on last because the reset would hide it. With DONT_RESET the
// earlier dialog's parts and button actions stay in place.
PopupWindow* PopupWindow::rebuild(PopupType buildType, int param) {
    bind();
    PopupWindow* target = this;
    if (param & PopupWindowControl::NEW_INSTANCE) {
        globalDepth += DEPTH_STEP;
        std::unique_ptr<Node> tree = scene::cloneTree(node());
        tree->setName(node().name() + " (" + std::to_string(globalDepth) + ")");
        scene::SceneManager* m = scene::SceneManager::current();
        Node& root = m ? m->dontDestroyOnLoadScene().addRoot(std::move(tree)) : *tree.release();
        root.setActive(true);
        target = root.getComponent<PopupWindow>();
        target->bind();
        // The copy's panel may have been caught mid scale-in: it settles at this window's size.
        target->pivotScale_ = pivotScale_;
        // Marks the window for close(), which destroys copies but only deactivates the persistent
        // window.
        target->copy_ = true;
        target->setDepth(globalDepth);
        instances.push_back(target);
        param &= ~PopupWindowControl::NEW_INSTANCE;
    }
    PopupWindow& w = *target;
    if (w.baseImage) w.baseImage->setActive((param & PopupWindowControl::SOLID_BACKGROUND) != 0);
    w.setAlpha((param & PopupWindowControl::ALPHA_ZERO) ? 0.f : 1.f);
    if (!(param & PopupWindowControl::DONT_RESET)) w.ResetAll();
    if (w.window) w.window->color = popup_colors::WINDOWCOLOR_CYAN;
    if (auto* s = w.titleLabel.shadow()) s->color = popup_colors::LABELCOLOR_CYAN;
    w._type = buildType;
    w.type = buildType;
    w.layoutTemplate(buildType);
    if (param & PopupWindowControl::SHOW_CLOSEBUTTON)
        if (w.closeButton) w.closeButton->SetActive(true);
    // Starts the panel at its target without sliding; this comes after the template so that a
    // target set there is used.
    w.windowTrans->transform().anchoredPosition.y = w.targetPosY;
    w.windowTrans->setActive(true);
    w.node().setActive(true);
    w.tweenTime_ = 0;
    // Matches the tween's value at time 0. Without it the window could show at full size before
    // its first update().
    w.pivot_->transform().localScale = w.pivotScale_ * 0.6f;
    w.arrange();
    scene::rebuildLayout(w.node());
    return target;
}

// Returns false if there was nothing to close: the persistent window is already inactive, or the
// copy is no longer in instances. The second case also makes a repeated close of one copy harmless
// to the depth.
bool PopupWindow::close() {
    if (!copy_) {
        if (!node().activeSelf()) return false;
        node().setActive(false);
        return true;
    }
    auto it = std::find(instances.begin(), instances.end(), this);
    if (instances.empty() || it == instances.end()) return false;
    // With copies at 100, 200 and 300, closing the one at 200 leaves globalDepth at 300. Closing
    // the 300 one next lowers it to 200, and the minimum below brings it to 100, the depth of the
    // copy that remains.
    if (globalDepth == depth) globalDepth -= DEPTH_STEP;
    instances.erase(it);
    // A copy below the topmost one closed first must not leave the depth above the copies that
    // remain: with none left, nothing is showing and waiting requests get their turn.
    int top = 0;
    for (const PopupWindow* w : instances) top = std::max(top, w->depth);
    globalDepth = std::min(globalDepth, top);
    node().destroy();
    return true;
}

bool PopupWindow::Close() {
    if (!instance) return false;
    // A hide still pending from this dialog would otherwise fire later and blank the panel of the
    // next one shown in the same window.
    instance->cancelDelayedHide();
    return instance->close();
}

bool PopupWindow::CloseLast() {
    if (instances.empty()) return Close();
    PopupWindow* last = instances.back();
    return last->close();
}

void PopupWindow::CloseAll() {
    while (!instances.empty()) {
        PopupWindow* last = instances.back();
        // An entry whose close() reports failure is dropped by hand, or the loop would meet it
        // forever.
        if (!last->close()) instances.pop_back();
    }
    Close();
}

// Any stacked copy counts as visible. For the persistent window the panel itself must be active,
// so after Hide() this is false even though the node is still on.
bool PopupWindow::IsVisible() {
    if (globalDepth > 0) return true;
    return instance && instance->windowTrans && instance->windowTrans->activeInHierarchy();
}

// With copies open only the newest is asked. The type outlives closing, so this can be true for a
// dialog that is no longer on screen.
bool PopupWindow::LastTypeIs(PopupType t) {
    if (!instances.empty()) return instances.back()->_type == t;
    return instance && instance->_type == t;
}

void PopupWindow::cancelDelayedHide() {
    if (delayedHide_) routines().stop(delayedHide_);
    delayedHide_ = 0;
}

// Without `all`, only the node is activated, and a panel switched off by Hide() stays off.
void PopupWindow::Show(bool all) {
    if (!instance) return;
    instance->cancelDelayedHide();
    if (all) instance->windowTrans->setActive(true);
    instance->node().setActive(true);
}

// Switches off the panel and leaves the window's node active, unlike close(). A new call replaces
// a pending delay, and a zero or negative delay, or an inactive window, hides at once.
void PopupWindow::Hide(float delay) {
    if (!instance) return;
    PopupWindow* w = instance;
    w->cancelDelayedHide();
    if (delay > 0 && w->node().activeInHierarchy()) {
        // The window and delay are passed as parameters because a coroutine keeps those in its own
        // frame; captures would die with the temporary lambda.
        w->delayedHide_ = w->startRoutine([](PopupWindow* self, float d) -> Routine {
            co_await seconds(d);
            // The routine is about to end, so its id is forgotten before a later cancel could try
            // to stop it.
            self->delayedHide_ = 0;
            self->windowTrans->setActive(false);
        }(w, delay));
        return;
    }
    w->windowTrans->setActive(false);
}

// --- setters ---

void PopupWindow::SetFrame(const std::string& name, float height) {
    if (!popupContent) return;
    popupContent->SetFrameImage(name);
    popupContent->setHeight(height);
}

void PopupWindow::SetTitle(const std::string& text, float height) {
    titleLabel.setText(text);
    titleLabel.SetContentHeight(height);
    titleHeight_ = height;
    titleLabel.SetActive(true);
}

void PopupWindow::fitTitle(float width, float height) {
    scene::Text* t = titleLabel._textPro;
    if (!t || width <= 0 || height <= 0) return;
    Node& n = *titleLabel.trans;
    auto apply = [&n, width, height](float scale) {
        n.setWidth(width / scale);
        n.setHeight(height / scale);
        n.transform().localScale = {scale, scale};
    };
    // The search lays the text out many times and arrange() runs every frame, so the result is
    // reused until the text, font size or box changes.
    if (t->text() != titleFit_.text || t->fontSize() != titleFit_.size || width != titleFit_.width || height != titleFit_.height) {
        // A title taller or wider than its box is drawn smaller, whatever sizes its markup
        // names: laid out wider by the factor it is scaled down by, it wraps as little as it can.
        // The largest scale that fits is searched for: a title that wraps at full size may fit
        // on one line only a little smaller, and must not end up caption-sized.
        auto fits = [&](float scale) {
            apply(scale);
            const scene::TextLayout& l = t->layout();
            return l.height * scale <= height * 1.001f && l.width * scale <= width * 1.001f;
        };
        float scale = 1;
        // Full size is tried first. Otherwise twelve halvings of 0.05 to 1 narrow the scale to
        // about 0.0002, and lo is kept because it is the side that passed. At scale 0.5 the text
        // is laid out in a box twice as wide and high.
        if (!fits(1)) {
            float lo = 0.05f, hi = 1;
            for (int step = 0; step < 12; ++step) {
                const float mid = (lo + hi) / 2;
                (fits(mid) ? lo : hi) = mid;
            }
            scale = lo;
        }
        titleFit_ = {t->text(), t->fontSize(), width, height, scale};
    }
    // Needed on every call: placeTop() has just reset the title's box, and the last scale tried in
    // a search may be one that did not fit.
    apply(titleFit_.scale);
}

void PopupWindow::SetTitle(const std::string& text, Color color, Color shadowColor, float height) {
    titleLabel.setColor(color);
    if (auto* s = titleLabel.shadow()) s->color = shadowColor;
    SetTitle(text, height);
}

void PopupWindow::SetButtonsTitle(const std::string& text, float height) {
    textLabel.setText(text);
    textLabel.SetContentHeight(height);
    textLabel.setEnabled(true);
}

void PopupWindow::SetButton0(const std::string& text, Color color) {
    if (!button0) return;
    button0->setText(text);
    button0->setColor(color);
    button0->SetActive(true);
    // HideButton0() switches off the whole row, so showing the button alone would leave it
    // invisible.
    if (topRow_) topRow_->setActive(true);
}

void PopupWindow::SetButton1(const std::string& text, Color color) {
    button1->setText(text);
    button1->setColor(color);
    button1->SetActive(true);
}

void PopupWindow::SetButton2(const std::string& text, Color color) {
    if (!button2) return;
    button2->setText(text);
    button2->setColor(color);
    button2->SetActive(true);
}

void PopupWindow::SetButtonFB(const std::string& text) {
    if (!buttonFB) return;
    buttonFB->setText(text);
    buttonFB->SetActive(true);
}

// Without `instant`, update() slides the panel there only while the type is Tutorial; for other
// types the new target takes effect when rebuild() next places the panel.
void PopupWindow::SetVerticalPosition(float value, bool instant) {
    if (instant) windowTrans->transform().anchoredPosition.y = value;
    targetPosY = value;
}

void PopupWindow::SetHeight(float value) { windowTrans->setHeight(value); }

void PopupWindow::HideButton0() {
    if (topRow_) topRow_->setActive(false);
}
void PopupWindow::HideButton1() { button1->SetActive(false); }
void PopupWindow::HideButton2() {
    if (button2) button2->SetActive(false);
}

void PopupWindow::ResetAll() {
    bind();
    titleLabel.SetActive(false);
    if (popupIcon) popupIcon->SetActive(false);
    if (popupContent) popupContent->ResetAll();
    if (challengeUndos) challengeUndos->setActive(false);
    textLabel.SetContentHeight(80);
    textLabel.setEnabled(false);
    if (closeButton) {
        closeButton->SetActive(false);
        closeButton->SetAction(nullptr, ButtonControl::NONE);
    }
    HideButton0();
    if (button2) button2->SetActive(false);
    if (buttonFB) buttonFB->SetActive(false);
    // The window is reused, so a button left with its old action would run the previous dialog's
    // callback.
    for (ButtonControl* b : {button0.get(), button1.get(), button2.get(), buttonFB.get()}) {
        if (!b) continue;
        b->setInteractable(true);
        b->SetAction(nullptr, ButtonControl::NONE);
    }
}

scene::Vec2 PopupWindow::panelSize() const { return windowTrans ? windowTrans->size() : scene::Vec2{}; }
float PopupWindow::panelY() const { return windowTrans ? windowTrans->transform().anchoredPosition.y : 0.f; }

// --- per frame ---

void PopupWindow::update() {
    if (tweenTime_ < kScaleInSeconds) {
        // Clamping to the full duration makes the last step land exactly on the resting scale,
        // however long the frame was.
        tweenTime_ = std::min(kScaleInSeconds, tweenTime_ + deltaTime());
        const float k = 0.6f + 0.4f * easeOutBack(static_cast<float>(tweenTime_ / kScaleInSeconds));
        pivot_->transform().localScale = pivotScale_ * k;
    }
    if (_type == PopupType::Tutorial) {
        float& y = windowTrans->transform().anchoredPosition.y;
        // Covers a share of the remaining distance each frame, 10% at 0.02 seconds. The clamp
        // keeps a frame longer than 0.2 seconds from overshooting the target.
        y += (targetPosY - y) * std::clamp(5.f * static_cast<float>(deltaTime()), 0.f, 1.f);
    }
    // Tap to continue: any press on the screen runs the main button's callback, unless the
    // press belongs to a copy stacked above this window.
    if (popupContent && popupContent->ContinueObj() && popupContent->ContinueObj()->activeInHierarchy() &&
        scenes().pointerPressedThisFrame() && takesPressThisFrame())
        button1->RunAction();
}


// The first caller in a frame records the topmost window. Later callers compare themselves with
// that record and not with instances, which a callback may have shortened in between.
bool PopupWindow::takesPressThisFrame() const {
    const std::uint64_t frame = scenes().frameCount();
    if (frame != pressFrame) {
        pressFrame = frame;
        pressWindow = instances.empty() ? instance : instances.back();
    }
    return pressWindow == this;
}

// Runs after update(), so changes made there are placed in the same frame. Positions set by hand
// on the arranged parts are overwritten here.
void PopupWindow::lateUpdate() { arrange(); }

// Works inwards from both edges: top grows with the header and title, bottom with each visible
// row, and the content takes the space between.
void PopupWindow::arrange() {
    if (!bound_ || !windowTrans) return;
    const scene::Vec2 size = windowTrans->size();
    float top = 0;
    if (popupIcon && popupIcon->node().activeSelf()) {
        Node& h = popupIcon->node();
        placeTop(h, 0, h.size().y, 0);
        top += std::max(h.size().y, popupIcon->reach() + 10);
    } else {
        // The top margin applies only without a header, whose own height or reach otherwise sets
        // the start.
        top += kPanelTop;
    }
    if (titleLabel.activeSelf()) {
        const float th = titleHeight_;
        placeTop(*titleLabel.trans, top, th, kSide);
        fitTitle(size.x - 2 * kSide, th);
        top += th + 12;
    }
    // The rows at the bottom: the main buttons, the top row above them, the caption above both.
    float bottom = kPanelBottom;
    Node* bottomRow = bottomRow_;
    const bool b1 = button1->activeSelf();
    const bool b2 = button2 && button2->activeSelf();
    if (bottomRow) {
        placeBottom(*bottomRow, bottom, kRowHeight, kSide);
        const float inner = size.x - 2 * kSide;
        if (b1 && b2) {
            // Two buttons share the row. In a 900 wide panel inner is 780, so each is 380 wide
            // with centres at -200 and 200, leaving the 20 gap in the middle.
            const float w = (inner - kRowGap) / 2;
            placeCentered(*button1->trans, -(w + kRowGap) / 2, w);
            placeCentered(*button2->trans, (w + kRowGap) / 2, w);
        } else if (b1) {
            placeCentered(*button1->trans, 0, std::min(inner, 640.f));
        } else if (b2) {
            placeCentered(*button2->trans, 0, std::min(inner, 640.f));
        }
        // With neither button showing, the row takes no space and the rows above move down.
        if (b1 || b2) bottom += kRowHeight + kRowGap;
    }
    if (buttonFB && buttonFB->activeSelf()) {
        if (Node* fbRow = buttonFB->trans->parent()) {
            placeBottom(*fbRow, bottom, kRowHeight, kSide);
            placeCentered(*buttonFB->trans, 0, std::min(size.x - 2 * kSide, 760.f));
        }
        bottom += kRowHeight + kRowGap;
    }
    if (topRow_ && topRow_->activeSelf()) {
        placeBottom(*topRow_, bottom, kRowHeight, kSide);
        if (button0) placeCentered(*button0->trans, 0, std::min(size.x - 2 * kSide, 760.f));
        bottom += kRowHeight + kRowGap;
    }
    if (textLabel.trans && textLabel.enabled()) {
        const float lh = textLabel.trans->size().y;
        placeBottom(*textLabel.trans, bottom, lh, kSide);
        bottom += lh;
    }
    const bool undos = challengeUndos && challengeUndos->activeSelf();
    if (popupContent) {
        Node& c = popupContent->node();
        const float ch = c.size().y;
        const float free = size.y - top - bottom - (undos ? kUndosHeight : 0.f);
        // Centres the content in the free space. With top 172, bottom 226, a panel 1000 high and
        // content of 400, free is 602 and y is 273. Content taller than the space starts at top
        // and runs over the rows below.
        const float y = top + std::max(0.f, (free - ch) / 2);
        placeTop(c, y, ch, kSide);
        // Sits 8 below the content and is 104 high, so it stays within the 120 reserved above.
        if (undos) placeTop(*challengeUndos, y + ch + 8, kUndosHeight - 16, kSide);
        popupContent->arrange();
    }
}

}  // namespace zorvex
