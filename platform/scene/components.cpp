/*
 * Runs the interface components: group settings inherited through the node tree, text measuring,
 * pointer-driven widgets and the layout pass. Button, Toggle and InputField check isInteractable()
 * before they act on a pointer, then change their state and raise an event. Text keeps its last
 * layout and measures again only when something it depends on has changed; the layout pass reads
 * those measurements through preferredSize(). rebuildLayout() works from parent to child, because
 * a group's size must be settled before its children are placed in it. Wherever a function takes
 * an axis, 0 is x and 1 is y.
 */
#include "platform/scene/components.h"

#include "platform/scene/pictures.h"
#include "platform/scene/scene_manager.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace zorvex::scene {

namespace {
double frameDelta() {
    SceneManager* m = SceneManager::current();
    // Without a manager a nominal frame is assumed, so press animations and scrolling still
    // progress instead of standing still on a zero step.
    return m ? m->deltaTime() : 1.0 / 60;
}
}  // namespace

// --- groups ---

float groupAlpha(const Node& node) {
    // Multiplies the alphas from the node up to the root. A group at 0.5 inside one at 0.8 gives
    // 0.4; if the inner one ignores its parents, the result stays 0.5. A disabled group counts for
    // nothing, and its ignoreParentGroups flag does not stop the walk either.
    float a = 1;
    for (const Node* n = &node; n; n = n->parent()) {
        if (auto* g = n->getComponent<CanvasGroup>(); g && g->enabled()) {
            a *= g->alpha;
            if (g->ignoreParentGroups) break;
        }
    }
    return a;
}

bool groupBlocksRaycasts(const Node& node) {
    for (const Node* n = &node; n; n = n->parent()) {
        if (auto* g = n->getComponent<CanvasGroup>(); g && g->enabled()) {
            // The group's own flag is tested before ignoreParentGroups, so a group that cuts
            // itself off from its parents can still refuse raycasts for everything below it.
            if (!g->blocksRaycasts) return false;
            if (g->ignoreParentGroups) break;
        }
    }
    return true;
}

bool groupInteractable(const Node& node) {
    for (const Node* n = &node; n; n = n->parent()) {
        if (auto* g = n->getComponent<CanvasGroup>(); g && g->enabled()) {
            if (!g->interactable) return false;
            if (g->ignoreParentGroups) break;
        }
    }
    return true;
}

// Both the control's own flag and the groups around it must agree. It is worked out on each call,
// so a change to a group higher up takes effect at once.
bool Selectable::isInteractable(const Node& node) const { return interactable && groupInteractable(node); }

// --- Image ---

void Image::setNativeSize() {
    // An unknown sprite name leaves the node's size as it was.
    if (const PictureInfo* p = Pictures::find(sprite)) node().setSize({static_cast<float>(p->width), static_cast<float>(p->height)});
}

// --- Text ---

void Text::setText(std::string value) {
    // Setting the same text again skips dirty(), so a controller may write its labels every frame
    // at the cost of a comparison. The other setters follow the same pattern.
    if (value == text_) return;
    text_ = std::move(value);
    dirty();
}
std::string Text::plainText() const { return richText_ ? stripRichText(text_) : text_; }
void Text::setFontSize(float size) {
    if (size != fontSize_) { fontSize_ = size; dirty(); }
}
void Text::setAlignment(Alignment a) {
    if (a != alignment_) { alignment_ = a; dirty(); }
}
void Text::setBold(bool b) {
    if (b != bold_) { bold_ = b; dirty(); }
}
void Text::setItalic(bool i) {
    if (i != italic_) { italic_ = i; dirty(); }
}
void Text::setRichText(bool r) {
    if (r != richText_) { richText_ = r; dirty(); }
}
void Text::setWrap(bool w) {
    if (w != wrap_) { wrap_ = w; dirty(); }
}
void Text::setLineSpacing(float s) {
    if (s != lineSpacing_) { lineSpacing_ = s; dirty(); }
}
void Text::setAutoSize(bool on, float minFontSize) {
    autoSize_ = on;
    // The floor of 1 keeps the shrinking loop in layout() from ever reaching a zero or negative
    // font size.
    minFontSize_ = std::max(1.f, minFontSize);
    dirty();
}

namespace {
HAlign hAlign(Alignment a) {
    const float f = horizontalFactor(a);
    // Any factor other than exactly 0 or 1 counts as centred.
    return f == 0 ? HAlign::Left : f == 1 ? HAlign::Right : HAlign::Center;
}

// Turns the text into spans for layoutRichText(). Plain text is cut at line breaks, each break
// becoming a span of its own: "a\n\nb" gives a, break, break, b. Tags in plain text stay ordinary
// characters. The size is a parameter because auto-sizing lays out the same text at several sizes.
std::vector<RichSpan> spansOf(const Text& t, const std::string& text, float size) {
    RichTextBase base;
    base.size = size;
    base.bold = t.bold();
    base.italic = t.italic();
    base.color = Color::white();  // runs carry tag colours; untagged text takes the component's
    base.align = hAlign(t.alignment());
    if (t.richText()) return parseRichText(text, base);
    std::vector<RichSpan> spans;
    std::size_t i = 0;
    // The <= lets a text ending in a line break take one last turn with i equal to the size;
    // substr() then yields an empty string and the loop ends.
    while (i <= text.size()) {
        const std::size_t nl = text.find('\n', i);
        RichSpan s;
        s.size = base.size;
        s.bold = base.bold;
        s.italic = base.italic;
        s.color = base.color;
        s.align = base.align;
        s.text = text.substr(i, nl == std::string::npos ? std::string::npos : nl - i);
        if (!s.text.empty()) spans.push_back(s);
        if (nl == std::string::npos) break;
        RichSpan n = s;
        n.text.clear();
        n.newline = true;
        spans.push_back(n);
        i = nl + 1;
    }
    return spans;
}

float spriteAspect(const std::string& name) {
    const PictureInfo* p = Pictures::find(name);
    // An unknown picture, or one without height, is treated as square, which also avoids dividing
    // by zero.
    return p && p->height > 0 ? static_cast<float>(p->width) / static_cast<float>(p->height) : 1.f;
}
}  // namespace

const TextLayout& Text::layout() const {
    const Vec2 box = node().size();
    // Unwrapped text records a width of 0, so resizing its box does not force a new layout.
    // Wrapped text depends on the box width, and auto-sized text on the whole box, hence the extra
    // test below.
    const float width = wrap_ ? box.x : 0.f;
    const FontMetrics* metrics = &fontMetrics();
    if (cacheValid_ && width == cacheWidth_ && metrics == cacheMetrics_ && (!autoSize_ || box == cacheBox_)) return cache_;
    TextLayoutOptions o;
    o.boxWidth = box.x;
    o.wrap = wrap_;
    o.lineSpacing = lineSpacing_;
    o.spriteAspect = spriteAspect;
    float size = fontSize_;
    cache_ = layoutRichText(spansOf(*this, text_, size), *metrics, o);
    if (autoSize_) {
        // Shrink until it fits: a few steps, each by what the overflow suggests.
        for (int step = 0; step < 24 && size > minFontSize_; ++step) {
            // Half a unit of overflow is tolerated, so rounding does not trigger another shrink.
            const float overH = cache_.height > box.y + 0.5f ? box.y / cache_.height : 1.f;
            const float overW = cache_.width > box.x + 0.5f ? box.x / cache_.width : 1.f;
            const float ratio = std::min(overH, overW);
            if (ratio >= 1.f) break;
            // The clamp keeps each step between halving and a 4% cut. A height of 100 in a box of
            // 40 suggests 0.4, so size 30 becomes 15, not 12; a ratio of 0.99 still shrinks by 4%,
            // which stops the loop from creeping in tiny steps.
            size = std::max(minFontSize_, size * std::clamp(ratio, 0.5f, 0.96f));
            cache_ = layoutRichText(spansOf(*this, text_, size), *metrics, o);
        }
    }
    effectiveSize_ = size;
    cacheValid_ = true;
    cacheWidth_ = width;
    cacheBox_ = box;
    cacheMetrics_ = metrics;
    // The natural width was measured for the previous state; preferredWidth() works it out again
    // when asked.
    preferredWidth_.reset();
    return cache_;
}

float Text::preferredWidth() const {
    layout();  // keeps the caches in step
    if (!preferredWidth_) {
        // Measured without wrapping and at the full fontSize_, not the shrunk size. The answer
        // therefore does not depend on the current box, which a layout group may be about to set
        // from this very value.
        TextLayoutOptions o;
        o.wrap = false;
        o.lineSpacing = lineSpacing_;
        o.spriteAspect = spriteAspect;
        preferredWidth_ = layoutRichText(spansOf(*this, text_, fontSize_), fontMetrics(), o).width;
    }
    return *preferredWidth_;
}

float Text::preferredHeight() const { return layout().height; }

bool Text::fitsBox() const {
    const TextLayout& l = layout();
    const Vec2 box = node().size();
    return l.height <= box.y + 0.5f && l.width <= box.x + 0.5f;
}

// --- Button ---

void Button::press() {
    // press() can be called directly as well as through a click, so the check sits here and covers
    // both.
    if (!isInteractable(node())) return;
    onClick.raise();
}

void Button::onPointerDown(const PointerEvent&) {
    if (!isInteractable(node())) return;
    // The resting scale is taken only when no animation is under way. A second press during the
    // release would otherwise record a half-shrunk scale as the base, and the button would get
    // smaller with each quick tap.
    if (!pressed_ && factor_ == 1.f) baseScale_ = node().transform().localScale;
    pressed_ = true;
}

void Button::onPointerUp(const PointerEvent&) { pressed_ = false; }

void Button::onPointerClick(const PointerEvent&) { press(); }

void Button::update() {
    if (!pressed_ && factor_ == 1.f) return;
    const float target = pressed_ ? pressScale : 1.f;
    // Covers a share of the remaining distance each frame: at 60 frames a second 18/60 = 0.3, so
    // with a pressScale of 0.9 the factor goes 1, 0.97, 0.949. The cap of 1 prevents overshooting
    // after a long frame.
    const float step = static_cast<float>(std::min(1.0, frameDelta() * 18));
    factor_ += (target - factor_) * step;
    // Snapping to the target ends the approach; once released, the factor becomes exactly 1 and
    // the early return above applies again.
    if (std::fabs(factor_ - target) < 0.002f) factor_ = target;
    node().transform().localScale = baseScale_ * factor_;
}

void Button::onDisable() {
    // Updates may not finish the animation once disabled, so the scale is put back in one go.
    if (factor_ != 1.f) node().transform().localScale = baseScale_;
    factor_ = 1.f;
    pressed_ = false;
}

// --- Toggle ---

void Toggle::setIsOn(bool value) {
    if (value == isOn_) return;
    // State and checkmark are updated before the event, so a listener that reads the toggle sees
    // the new value.
    isOn_ = value;
    showState();
    onValueChanged.raise(value);
}

void Toggle::setIsOnWithoutNotify(bool value) {
    // No early return for an equal value: the call also brings the checkmark into line with the
    // state.
    isOn_ = value;
    showState();
}

void Toggle::onPointerClick(const PointerEvent&) {
    if (isInteractable(node())) setIsOn(!isOn_);
}

void Toggle::showState() {
    if (!attached()) return;
    // The toggle's own node is excluded; if it were named Checkmark, switching off would
    // deactivate the toggle itself.
    if (Node* mark = node().findDeep("Checkmark"); mark && mark != &node()) mark->setActive(isOn_);
}

// --- InputField ---

bool InputField::parseContentType(std::string_view name, ContentType& out) {
    // An unknown name returns false and leaves out untouched, so the caller's default survives.
    if (name == "Standard") out = ContentType::Standard;
    else if (name == "Alphanumeric") out = ContentType::Alphanumeric;
    else if (name == "Name") out = ContentType::Name;
    else if (name == "EmailAddress" || name == "Email") out = ContentType::EmailAddress;
    else if (name == "Password") out = ContentType::Password;
    else if (name == "IntegerNumber") out = ContentType::IntegerNumber;
    else return false;
    return true;
}

// Decides on one UTF-8 character from its first byte and the text accepted before it. Since
// nothing after the character matters, any prefix of an accepted text is itself acceptable, which
// is what lets backspace() skip the rules.
bool InputField::accepts(ContentType type, std::string_view current, std::string_view ch) {
    if (ch.empty()) return false;
    const unsigned char c = static_cast<unsigned char>(ch.front());
    const bool ascii = c < 0x80;
    if (ascii && c < 0x20) return false;  // control characters never go in
    if (c == 0x7F) return false;
    const bool letter = ascii ? std::isalpha(c) != 0 : true;  // other scripts count as letters
    const bool digit = ascii && std::isdigit(c);
    switch (type) {
        case ContentType::Standard:
        case ContentType::Password:
            return true;
        case ContentType::Alphanumeric:
            return ascii && (letter || digit);
        case ContentType::IntegerNumber:
            return digit || (c == '-' && current.empty());
        case ContentType::Name:
            if (letter) return true;
            if (c == ' ') return !current.empty() && current.back() != ' ';
            if (c == '\'') return !current.empty() && current.back() != '\'' && current.back() != ' ';
            return false;
        case ContentType::EmailAddress: {
            if (!ascii) return false;
            if (letter || digit) return true;
            // One @ at most, and not in first place. This only filters typing; it does not
            // establish that the finished text is a complete address.
            if (c == '@') return current.find('@') == std::string_view::npos && !current.empty();
            if (c == '.') return !current.empty() && current.back() != '.' && current.back() != '@';
            static constexpr std::string_view kAllowed = "!#$%&'*+-/=?^_`{|}~";
            return kAllowed.find(static_cast<char>(c)) != std::string_view::npos;
        }
    }
    return false;
}

// Rebuilds the value character by character, judging each against what has been kept so far. As a
// Name, "john  SMITH" becomes "John Smith": the second space is refused because the result already
// ends in one. Refused characters do not count towards the limit, and a limit of 0 means none.
std::string InputField::applyRules(std::string_view value) const {
    std::string out;
    std::size_t count = 0;
    for (std::size_t i = 0; i < value.size();) {
        const std::size_t n = static_cast<std::size_t>(utf8SequenceLength(static_cast<unsigned char>(value[i])));
        std::string ch(value.substr(i, n));
        i += n;
        if (characterLimit_ > 0 && count >= static_cast<std::size_t>(characterLimit_)) break;
        if (!accepts(contentType_, out, ch)) continue;
        if (contentType_ == ContentType::Name && ch.size() == 1 && std::isalpha(static_cast<unsigned char>(ch[0]))) {
            // Each word starts with a capital, the rest is lower case.
            const bool wordStart = out.empty() || out.back() == ' ';
            ch[0] = static_cast<char>(wordStart ? std::toupper(static_cast<unsigned char>(ch[0])) : std::tolower(static_cast<unsigned char>(ch[0])));
        }
        out += ch;
        ++count;
    }
    return out;
}

void InputField::setText(std::string value) {
    std::string v = applyRules(value);
    // Compared after filtering, so typing a refused character raises no event.
    if (v == text_) return;
    text_ = std::move(v);
    refreshChildren();
    onValueChanged.raise(text_);
}

void InputField::setTextWithoutNotify(std::string value) {
    text_ = applyRules(value);
    refreshChildren();
}

void InputField::setPlaceholder(std::string value) {
    placeholder_ = std::move(value);
    refreshChildren();
}

void InputField::setContentType(ContentType type) {
    contentType_ = type;
    // Text already entered must obey the new rules too. This may shorten it, without raising
    // onValueChanged.
    text_ = applyRules(text_);
    refreshChildren();
}

void InputField::setCharacterLimit(int limit) {
    characterLimit_ = std::max(0, limit);
    text_ = applyRules(text_);
    refreshChildren();
}

std::string InputField::displayText() const {
    if (contentType_ != ContentType::Password) return text_;
    // One star per character, not per byte, so the mask matches what was typed in any script.
    return std::string(utf8Length(text_), '*');
}

void InputField::focus() {
    if (focused_ || !isInteractable(node())) return;
    focused_ = true;
    if (SceneManager* m = SceneManager::current()) m->setFocus(this);
}

void InputField::deactivate() {
    if (!focused_) return;
    // The flag falls before the manager is told, so a nested call returns at once and onEndEdit is
    // raised once. Focus is cleared only if this field still holds it, so a field that has just
    // taken over keeps it.
    focused_ = false;
    if (SceneManager* m = SceneManager::current(); m && m->focusedField() == this) m->setFocus(nullptr);
    onEndEdit.raise(text_);
}

void InputField::insertText(std::string_view utf8) {
    if (!isInteractable(node())) return;
    // Text is added at the end, and the whole value passes through the rules again, so a long
    // paste is cut at the character limit.
    setText(text_ + std::string(utf8));
}

void InputField::backspace() {
    if (text_.empty() || !isInteractable(node())) return;
    std::size_t i = text_.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
    // i now stands on the lead byte of the last character, as UTF-8 continuation bytes have the
    // form 10xxxxxx. Erasing from there removes a two-byte é whole.
    text_.erase(i);
    refreshChildren();
    onValueChanged.raise(text_);
}

void InputField::onPointerClick(const PointerEvent&) { focus(); }

void InputField::onDisable() { deactivate(); }

void InputField::refreshChildren() {
    if (!attached()) return;
    Node& n = node();
    if (Node* t = n.findOptional("Text")) {
        if (Text* label = t->getComponent<Text>()) {
            // What the user types must appear literally, so tags are not interpreted in the label.
            label->setRichText(false);
            label->setText(displayText());
        }
    }
    if (Node* p = n.findOptional("Placeholder")) {
        Text* label = p->getComponent<Text>();
        // With no placeholder set, the wording already in the label is adopted, so the layout
        // file's text is kept.
        if (label && placeholder_.empty()) placeholder_ = label->text();
        if (label) label->setText(placeholder_);
        p->setActive(text_.empty());
    }
}

// --- ScrollRect ---

Node* ScrollRect::content() const { return node().findOptional(contentPath); }

Node* ScrollRect::viewport() const {
    if (Node* v = node().findOptional(viewportPath)) return v;
    return &node();
}

Vec2 ScrollRect::scrollRange() const {
    Node* c = content();
    if (!c) return {};
    const Vec2 cs = c->size();
    // The range is measured against the content's parent, not against viewport(). Content smaller
    // than its parent gives 0, meaning nothing to scroll.
    const Vec2 vs = c->parentRect().size();
    return {std::max(0.f, cs.x - vs.x), std::max(0.f, cs.y - vs.y)};
}

Vec2 ScrollRect::normalizedPosition() const {
    Node* c = content();
    if (!c) return {0, 1};
    const Rect cr = c->localRect();
    const Rect vr = c->parentRect();
    const Vec2 range = scrollRange();
    const float dx = vr.xMin() - cr.xMin();
    const float dy = cr.yMax() - vr.yMax();
    // y runs from 1 at the top to 0 at the bottom. With content of 1000 in a view of 400 the range
    // is 600; content moved up by 150 gives 1 - 150/600 = 0.75. An axis without range reports its
    // start, 0 for x and 1 for y.
    return {range.x > 0 ? std::clamp(dx / range.x, 0.f, 1.f) : 0.f, range.y > 0 ? std::clamp(1.f - dy / range.y, 0.f, 1.f) : 1.f};
}

void ScrollRect::setNormalizedPosition(Vec2 value) {
    Node* c = content();
    if (!c) return;
    const Rect cr = c->localRect();
    const Rect vr = c->parentRect();
    const Vec2 range = scrollRange();
    const Vec2 before = normalizedPosition();
    if (horizontal || range.x > 0) {
        const float dx = vr.xMin() - cr.xMin();
        const float want = std::clamp(value.x, 0.f, 1.f) * range.x;
        c->transform().anchoredPosition.x -= want - dx;
    }
    const float dy = cr.yMax() - vr.yMax();
    const float want = (1.f - std::clamp(value.y, 0.f, 1.f)) * range.y;
    // The inverse of normalizedPosition(): 0.75 with a range of 600 asks for an offset of 150.
    // Only the difference from the present offset is added, so the content's anchors and pivot
    // need not be known.
    c->transform().anchoredPosition.y += want - dy;
    if (normalizedPosition() != before) onValueChanged.raise(normalizedPosition());
}

void ScrollRect::moveContent(Vec2 delta) {
    Node* c = content();
    if (!c) return;
    const Rect cr = c->localRect();
    const Rect vr = c->parentRect();
    const Vec2 range = scrollRange();
    const Vec2 before = normalizedPosition();
    if (horizontal) {
        const float dx = vr.xMin() - cr.xMin();
        const float next = std::clamp(dx - delta.x, 0.f, range.x);
        c->transform().anchoredPosition.x -= next - dx;
        if (next == 0 || next == range.x) velocity_.x = 0;
    }
    if (vertical) {
        const float dy = cr.yMax() - vr.yMax();
        // Movement stops at the ends: at offset 590 of 600, a delta of 30 moves the content by
        // only 10. Reaching an end also clears the speed on that axis, so inertia does not keep
        // pushing against it.
        const float next = std::clamp(dy + delta.y, 0.f, range.y);
        c->transform().anchoredPosition.y += next - dy;
        if (next == 0 || next == range.y) velocity_.y = 0;
    }
    if (normalizedPosition() != before) onValueChanged.raise(normalizedPosition());
}

void ScrollRect::onBeginDrag(const PointerEvent& e) {
    dragging_ = true;
    velocity_ = {};
    onDragBegin.raise(e);
}

void ScrollRect::onDrag(const PointerEvent& e) {
    const Vec2 d{horizontal ? e.delta.x : 0.f, vertical ? e.delta.y : 0.f};
    moveContent(d);
    // The lower bound avoids a division by zero, or an enormous speed, when the frame time is
    // close to nothing.
    const float dt = static_cast<float>(std::max(1e-3, frameDelta()));
    velocity_ = d * (1.f / dt);
    lastDelta_ = d;
}

void ScrollRect::onEndDrag(const PointerEvent& e) {
    dragging_ = false;
    onDragEnd.raise(e);
}

void ScrollRect::lateUpdate() {
    if (dragging_ || !inertia) return;
    if (std::fabs(velocity_.x) < 1 && std::fabs(velocity_.y) < 1) {
        velocity_ = {};
        return;
    }
    const float dt = static_cast<float>(frameDelta());
    moveContent(velocity_ * dt);
    // Raising the rate to the frame time makes the slowdown independent of the frame rate: a rate
    // of 0.25 leaves half the speed after half a second and a quarter after one.
    const float keep = std::pow(decelerationRate, dt);
    velocity_ = velocity_ * keep;
}

// --- layout ---

namespace {

bool inLayout(const Node& n) {
    if (!n.activeSelf()) return false;
    if (auto* e = n.getComponent<LayoutElement>(); e && e->enabled() && e->ignoreLayout) return false;
    return true;
}

const LayoutGroup* groupOf(const Node& n) {
    // The first enabled group in component order wins. The kind is checked before each
    // static_cast.
    for (const auto& c : n.components()) {
        if (!c->enabled()) continue;
        if (c->kind() == ComponentKind::VerticalLayoutGroup) return static_cast<const VerticalLayoutGroup*>(c.get());
        if (c->kind() == ComponentKind::HorizontalLayoutGroup) return static_cast<const HorizontalLayoutGroup*>(c.get());
    }
    return nullptr;
}

float paddingOn(const LayoutGroup& g, int axis) { return axis == 0 ? g.padding.left + g.padding.right : g.padding.top + g.padding.bottom; }

bool controls(const LayoutGroup& g, int axis) { return axis == 0 ? g.childControlWidth : g.childControlHeight; }
bool expands(const LayoutGroup& g, int axis) { return axis == 0 ? g.childForceExpandWidth : g.childForceExpandHeight; }

// A child's size as the group sees it on an axis.
float childSize(const LayoutGroup& g, const Node& c, int axis) {
    // preferredSize() may come back here through groupPreferred() for a nested group, so a
    // measurement goes down the tree until it meets a fixed size, a text or a plain node.
    return controls(g, axis) ? preferredSize(c, axis) : (axis == 0 ? c.size().x : c.size().y);
}

float groupPreferred(const Node& n, const LayoutGroup& g, int axis) {
    const int main = g.isVertical() ? 1 : 0;
    float total = 0, biggest = 0;
    int count = 0;
    for (const auto& ch : n.children()) {
        if (!inLayout(*ch)) continue;
        const float s = childSize(g, *ch, axis);
        total += s;
        biggest = std::max(biggest, s);
        ++count;
    }
    // Along the group's direction sizes add up: three children of 50 with spacing 10 and padding
    // of 5 at each end need 10 + 150 + 20 = 180. Across it the biggest child decides.
    if (axis == main) return paddingOn(g, axis) + total + g.spacing * static_cast<float>(std::max(0, count - 1));
    return paddingOn(g, axis) + biggest;
}

void place(Node& c, const Rect& parent, float left, float top, float w, float h) {
    RectTransform& t = c.transform();
    // With both anchors on one point, sizeDelta is the size itself. Any anchors the child had are
    // overwritten, so a child that needs its own must set ignoreLayout.
    t.anchorMin = t.anchorMax = {0, 1};
    t.sizeDelta = {w, h};
    // Anchor point is the parent's top-left corner.
    const Vec2 pivotPos{left + w * t.pivot.x, top - h + h * t.pivot.y};
    t.anchoredPosition = {pivotPos.x - parent.x, pivotPos.y - parent.yMax()};
}

void arrange(Node& n, const LayoutGroup& g) {
    const Rect r = n.localRect();
    const bool vertical = g.isVertical();
    const int main = vertical ? 1 : 0, cross = 1 - main;
    const float innerW = r.width - g.padding.left - g.padding.right;
    const float innerH = r.height - g.padding.top - g.padding.bottom;
    const float innerMain = vertical ? innerH : innerW;
    const float innerCross = vertical ? innerW : innerH;

    std::vector<Node*> kids;
    for (const auto& ch : n.children())
        if (inLayout(*ch)) kids.push_back(ch.get());
    if (g.reverseArrangement) std::reverse(kids.begin(), kids.end());
    // The gap count further down subtracts 1 from an unsigned size, so an empty list must leave
    // here.
    if (kids.empty()) return;

    std::vector<float> mainSizes, crossSizes, flex;
    float total = 0, flexTotal = 0;
    for (Node* k : kids) {
        float m = childSize(g, *k, main);
        // Only children whose main size the group controls may stretch; the others get 0 and keep
        // their size.
        float f = controls(g, main) ? std::max(flexibleSize(*k, main), expands(g, main) ? 1.f : 0.f) : 0.f;
        float cs;
        if (controls(g, cross)) {
            const float pref = preferredSize(*k, cross);
            const bool fill = expands(g, cross) || flexibleSize(*k, cross) > 0;
            // A child that does not fill takes its preferred size, capped at the inner space, but
            // its minimum wins: preferred 300, space 200 and minimum 250 give 250.
            cs = fill ? innerCross : std::max(minSize(*k, cross), std::min(pref, innerCross));
        } else {
            cs = cross == 0 ? k->size().x : k->size().y;
        }
        mainSizes.push_back(m);
        crossSizes.push_back(cs);
        flex.push_back(f);
        total += m;
        flexTotal += f;
    }
    total += g.spacing * static_cast<float>(kids.size() - 1);
    float surplus = innerMain - total;
    float extraGap = 0;
    if (surplus > 0 && flexTotal > 0) {
        // Spare room is shared by weight: 100 spare with weights 1 and 3 adds 25 and 75.
        for (std::size_t i = 0; i < kids.size(); ++i) mainSizes[i] += surplus * flex[i] / flexTotal;
        surplus = 0;
    } else if (surplus > 0 && expands(g, main) && !controls(g, main)) {
        // Sizes are not the group's to change here, so the slots grow instead. Two children of 50
        // in 200 without spacing get slots of 100; centred, they start at 25 and 125.
        extraGap = surplus / static_cast<float>(kids.size());
        surplus = 0;
    }
    // Where the run starts along the main axis, from the leading edge (left or top).
    const float mainFactor = vertical ? 1.f - verticalFactor(g.childAlignment) : horizontalFactor(g.childAlignment);
    const float crossFactor = vertical ? horizontalFactor(g.childAlignment) : 1.f - verticalFactor(g.childAlignment);
    // When the children need more than there is, surplus is negative; the run then starts at the
    // leading edge and overflows at the far end.
    float pos = std::max(0.f, surplus) * mainFactor;
    for (std::size_t i = 0; i < kids.size(); ++i) {
        const float slot = mainSizes[i] + extraGap;
        const float inSlot = (slot - mainSizes[i]) * mainFactor;
        const float crossPos = (innerCross - crossSizes[i]) * crossFactor;
        if (vertical) {
            const float left = r.x + g.padding.left + crossPos;
            const float top = r.yMax() - g.padding.top - pos - inSlot;
            place(*kids[i], r, left, top, crossSizes[i], mainSizes[i]);
        } else {
            const float left = r.x + g.padding.left + pos + inSlot;
            const float top = r.yMax() - g.padding.top - crossPos;
            place(*kids[i], r, left, top, mainSizes[i], crossSizes[i]);
        }
        pos += slot + g.spacing;
    }
}

bool parentControlsSize(const Node& n, int axis) {
    if (!n.parent() || !inLayout(n)) return false;
    const LayoutGroup* g = groupOf(*n.parent());
    return g && controls(*g, axis);
}

}  // namespace

float preferredSize(const Node& n, int axis) {
    // A negative value in LayoutElement means unset and falls through to the group, then the text,
    // then the node's current size.
    if (auto* e = n.getComponent<LayoutElement>(); e && e->enabled()) {
        const float v = axis == 0 ? e->preferredWidth : e->preferredHeight;
        if (v >= 0) return v;
    }
    if (const LayoutGroup* g = groupOf(n)) return groupPreferred(n, *g, axis);
    if (auto* t = n.getComponent<Text>(); t && t->enabled()) return axis == 0 ? t->preferredWidth() : t->preferredHeight();
    return axis == 0 ? n.size().x : n.size().y;
}

float minSize(const Node& n, int axis) {
    if (auto* e = n.getComponent<LayoutElement>(); e && e->enabled()) {
        const float v = axis == 0 ? e->minWidth : e->minHeight;
        if (v >= 0) return v;
    }
    return 0;
}

float flexibleSize(const Node& n, int axis) {
    if (auto* e = n.getComponent<LayoutElement>(); e && e->enabled()) {
        const float v = axis == 0 ? e->flexibleWidth : e->flexibleHeight;
        if (v >= 0) return v;
    }
    return 0;
}

void rebuildLayout(Node& n) {
    if (!n.activeSelf()) return;
    const LayoutGroup* g = groupOf(n);
    if (g) arrange(n, *g);
    if (auto* f = n.getComponent<ContentSizeFitter>(); f && f->enabled()) {
        // Width comes before height because the height of wrapped text depends on the width just
        // set. An axis that the parent's group controls is skipped, or the two would overwrite
        // each other's size.
        for (int axis = 0; axis < 2; ++axis) {
            const auto fit = axis == 0 ? f->horizontalFit : f->verticalFit;
            if (fit == ContentSizeFitter::Fit::Unconstrained || parentControlsSize(n, axis)) continue;
            const float s = fit == ContentSizeFitter::Fit::MinSize ? minSize(n, axis) : preferredSize(n, axis);
            if (axis == 0) n.setWidth(s);
            else n.setHeight(s);
        }
        // Fitting may have changed this node's size, so the children are placed again in the final
        // rectangle before the recursion relies on their sizes.
        if (g) arrange(n, *g);
    }
    for (std::size_t i = 0; i < n.childCount(); ++i) rebuildLayout(*n.child(i));
}

}  // namespace zorvex::scene
