/*
 * Lays rich or plain text out in the node's box and caches the result. Setters drop the cache when
 * something changes; layout() rebuilds it on demand by turning the text into styled spans and
 * handing them to layoutRichText, shrinking the font when auto-size is on. Size queries go through
 * layout() first, so they see current values.
 */
#include "platform/scene/components/text.h"
#include "platform/scene/pictures.h"

#include <algorithm>
#include <cmath>

namespace zorvex::scene {

// An equal value returns early, so setting the same text each frame costs no new layout.
void Text::setText(std::string value) {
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
    // The floor is at least 1, so a minimum of 0 cannot let the size shrink to nothing.
    minFontSize_ = std::max(1.f, minFontSize);
    dirty();
}

namespace {
HAlign hAlign(Alignment a) {
    const float f = horizontalFactor(a);
    return f == 0 ? HAlign::Left : f == 1 ? HAlign::Right : HAlign::Center;
}

// Without markup the text is cut at line breaks: "a\nb" gives the spans "a", newline, "b". Empty
// pieces are dropped but their newline spans stay, so blank lines survive.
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
    // A 200 by 100 picture gives 2; an unknown one or a zero height gives 1, which avoids dividing
    // by zero.
    return p && p->height > 0 ? static_cast<float>(p->width) / static_cast<float>(p->height) : 1.f;
}
}  // namespace

const TextLayout& Text::layout() const {
    const Vec2 box = node().size();
    const float width = wrap_ ? box.x : 0.f;
    const FontMetrics* metrics = &fontMetrics();
    // Auto-size depends on the height as well, so it needs the whole box to match.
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
            const float overH = cache_.height > box.y + 0.5f ? box.y / cache_.height : 1.f;
            const float overW = cache_.width > box.x + 0.5f ? box.x / cache_.width : 1.f;
            const float ratio = std::min(overH, overW);
            if (ratio >= 1.f) break;
            // Text 200 high in a box of 100 gives ratio 0.5, so size 40 becomes 20. The upper
            // clamp of 0.96 makes each step shrink by at least 4% until the minimum is reached.
            size = std::max(minFontSize_, size * std::clamp(ratio, 0.5f, 0.96f));
            cache_ = layoutRichText(spansOf(*this, text_, size), *metrics, o);
        }
    }
    effectiveSize_ = size;
    cacheValid_ = true;
    cacheWidth_ = width;
    cacheBox_ = box;
    cacheMetrics_ = metrics;
    preferredWidth_.reset();
    return cache_;
}

float Text::preferredWidth() const {
    layout();  // keeps the caches in step
    if (!preferredWidth_) {
        TextLayoutOptions o;
        o.wrap = false;
        o.lineSpacing = lineSpacing_;
        o.spriteAspect = spriteAspect;
        // Measured unwrapped and at the full fontSize_, not the size auto-size arrived at.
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

}  // namespace zorvex::scene
