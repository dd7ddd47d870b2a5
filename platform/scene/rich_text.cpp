/*
 * Turns marked-up text into positioned runs in two passes. parseRichText walks the markup with a
 * ParseState, whose stacks hold the style in force, and cuts the text into spans wherever a tag,
 * sprite or line break occurs. layoutRichText then measures the spans, gathers them into words and
 * lines, and emits runs with an x and a baseline. The passes share only the span list, so one
 * parse can be laid out for several box widths. Font metrics and the shared style sheet are
 * process-wide state.
 */
#include "platform/scene/rich_text.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "platform/text/text.h"

namespace zorvex::scene {

namespace {

// Stands in for real metrics until setFontMetrics installs some, so measuring works without a
// loaded font.
const ApproximateFontMetrics kApproximate;
// Not owned: the installed object must outlive its use here, or be taken out with
// setFontMetrics(nullptr).
const FontMetrics* gMetrics = nullptr;

// Testing single bytes is enough for UTF-8, since neither value occurs inside a longer sequence.
bool isSpace(char c) { return c == ' ' || c == '\t'; }

// An attribute value without the spaces and quotes around it.
std::string_view trim(std::string_view s) { return trimmed(s, " \"'"); }

// The whole value must be a number: "12a" fails although from_chars reads the 12. It may have
// written `out` by then, so callers must ignore `out` when this returns false.
bool parseFloat(std::string_view s, float& out) {
    s = trim(s);
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}

// A length that may be absolute or a percentage of `base`.
bool parseLength(std::string_view s, float base, float& out) {
    // With a base of 40, "50%" gives 20, while "10px" loses its x, then its p, and gives 10.
    s = trim(s);
    if (!s.empty() && s.back() == '%') {
        float pct = 0;
        if (!parseFloat(s.substr(0, s.size() - 1), pct)) return false;
        out = base * pct / 100.f;
        return true;
    }
    if (!s.empty() && s.back() == 'x') s.remove_suffix(1);  // "10px"
    if (!s.empty() && s.back() == 'p') s.remove_suffix(1);
    return parseFloat(s, out);
}

// The parser's running state. The first element of each style stack is the base value and pop
// never removes it, so back() is valid however many stray closing tags arrive. Bold and italic are
// nesting counts instead, with a base style counting as one level. `base` is a reference and must
// outlive the parse.
struct ParseState {
    const RichTextBase& base;
    const TextStyleSheet* styles;
    std::vector<float> size;
    int bold = 0, italic = 0;
    std::vector<Color> color;
    std::vector<float> voffset;
    std::vector<HAlign> align;
    std::vector<float> indent;
    std::vector<float> lineHeight;
    // One entry per open style tag: the names of the tags its opening applied, last opened first.
    std::vector<std::vector<std::string>> styleClosers;
    std::vector<RichSpan> spans;
    // Text read but not yet made into a span. It takes the style in force when flush runs, so
    // flush must come before any change of style.
    std::string pending;
    // How many style expansions apply is currently inside.
    int depth = 0;

    explicit ParseState(const RichTextBase& b, const TextStyleSheet* s) : base(b), styles(s) {
        size.push_back(b.size);
        color.push_back(b.color);
        voffset.push_back(0);
        align.push_back(b.align);
        indent.push_back(0);
        lineHeight.push_back(0);
        if (b.bold) bold = 1;
        if (b.italic) italic = 1;
    }

    RichSpan current() const {
        RichSpan s;
        s.size = size.back();
        s.bold = bold > 0;
        s.italic = italic > 0;
        s.color = color.back();
        s.voffset = voffset.back();
        s.align = align.back();
        // More than the base element means an align tag is open, even if it names the base
        // alignment; colorSet works the same way.
        s.alignSet = align.size() > 1;
        s.indent = indent.back();
        s.lineHeight = lineHeight.back();
        s.colorSet = color.size() > 1;
        return s;
    }
    void flush() {
        if (pending.empty()) return;
        RichSpan s = current();
        s.text = std::move(pending);
        // A moved-from string has an unspecified value, so it is emptied explicitly before more
        // text is added.
        pending.clear();
        spans.push_back(std::move(s));
    }
    template <class T>
    static void pop(std::vector<T>& v) {
        if (v.size() > 1) v.pop_back();
    }

    // Applies one tag; false when it is not one of ours (it is then shown as text).
    bool apply(std::string_view tag) {
        const bool closing = !tag.empty() && tag.front() == '/';
        if (closing) tag.remove_prefix(1);
        std::string_view name = tag, value;
        // An equals sign ahead of any space splits "color=#FEE300" into name and value. When a
        // space comes first, as in "sprite name=coin", the split is at the space and the value
        // keeps "name=coin".
        const std::size_t eq = tag.find('=');
        const std::size_t sp = tag.find(' ');
        if (eq != std::string_view::npos && (sp == std::string_view::npos || eq < sp)) {
            name = tag.substr(0, eq);
            value = tag.substr(eq + 1);
        } else if (sp != std::string_view::npos) {
            name = tag.substr(0, sp);
            value = tag.substr(sp + 1);
        }
        name = trim(name);
        if (closing) {
            // A closing tag takes no value, so "/size=3" is left as text.
            if (!value.empty()) return false;
            flush();
            if (name == "b") bold = std::max(0, bold - 1);
            else if (name == "i") italic = std::max(0, italic - 1);
            else if (name == "size") pop(size);
            else if (name == "color") pop(color);
            else if (name == "voffset") pop(voffset);
            else if (name == "align") pop(align);
            else if (name == "indent") pop(indent);
            else if (name == "line-height") pop(lineHeight);
            else if (name == "style") {
                if (styleClosers.empty()) return true;
                // The closers run back through apply, popping exactly the stacks the style pushed.
                // For Title they are size, then b.
                for (const std::string& closer : styleClosers.back()) apply("/" + closer);
                styleClosers.pop_back();
            } else return false;
            return true;
        }
        // Opening tags check their value before they flush or push, so a rejected tag leaves the
        // state as it was and can be shown as text.
        if (name == "b" && value.empty()) { flush(); ++bold; return true; }
        if (name == "i" && value.empty()) { flush(); ++italic; return true; }
        if (name == "br" && value.empty()) { newline(); return true; }
        if (name == "size") {
            float v = 0;
            std::string_view t = trim(value);
            // A signed size is relative to the current one, a percentage to the base. With base
            // 40, "150%" gives 60 and a nested "-10" gives 50.
            if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
                float d = 0;
                // from_chars accepts a leading minus but not a plus, so only the plus is cut off.
                if (!parseFloat(t.substr(t.front() == '+' ? 1 : 0), d)) return false;
                v = size.back() + d;
            } else if (!parseLength(t, base.size, v)) {
                return false;
            }
            flush();
            // A floor of 1 keeps a large negative step from giving a zero or negative size.
            size.push_back(std::max(1.f, v));
            return true;
        }
        if (name == "color") {
            Color c;
            if (!parseColor(trim(value), c)) return false;
            flush();
            color.push_back(c);
            return true;
        }
        if (name == "voffset") {
            float v = 0;
            std::string_view t = trim(value);
            if (t.size() > 2 && t.substr(t.size() - 2) == "em") {  // in units of the font size
                if (!parseFloat(t.substr(0, t.size() - 2), v)) return false;
                // "0.5em" at size 40 gives 20. Layout subtracts the offset from the baseline, so a
                // positive value raises the text.
                v *= size.back();
            } else if (!parseLength(value, size.back(), v)) {
                return false;
            }
            flush();
            voffset.push_back(v);
            return true;
        }
        if (name == "align") {
            std::string_view t = trim(value);
            HAlign a;
            if (t == "left") a = HAlign::Left;
            else if (t == "center") a = HAlign::Center;
            else if (t == "right") a = HAlign::Right;
            else return false;
            flush();
            align.push_back(a);
            return true;
        }
        if (name == "indent") {
            float v = 0;
            if (!parseLength(value, base.size * 10, v)) return false;  // % of ten ems: a rough box
            flush();
            indent.push_back(v);
            return true;
        }
        if (name == "line-height") {
            float v = 0;
            // 100% means 1.2 times the current size, so 48 at size 40. A value of 0 leaves the
            // line to the font metrics.
            if (!parseLength(value, size.back() * 1.2f, v)) return false;
            flush();
            lineHeight.push_back(v);
            return true;
        }
        if (name == "sprite") {
            std::string_view t = trim(value);
            // Both "sprite=coin" and "sprite name=coin" are accepted; the second form loses
            // everything up to its equals sign here.
            if (t.substr(0, 4) == "name") {
                const std::size_t q = t.find('=');
                if (q == std::string_view::npos) return false;
                t = trim(t.substr(q + 1));
            }
            if (t.empty()) return false;
            // Text before the sprite must become a span first, or it would end up behind the
            // picture.
            flush();
            RichSpan s = current();
            s.sprite = std::string(t);
            spans.push_back(std::move(s));
            return true;
        }
        if (name == "style") {
            if (!styles) return false;
            const std::string* opening = styles->find(trim(value));
            // The depth limit ends styles that refer to themselves: one can open at depths 0 to 4,
            // and a deeper one is refused.
            if (!opening || depth > 4) return false;
            flush();
            std::vector<std::string> closers;
            std::string_view o = *opening;
            // Only the tags of the opening are applied; text between them is ignored.
            for (std::size_t lt = o.find('<'); lt != std::string_view::npos; lt = o.find('<', lt + 1)) {
                const std::size_t gt = o.find('>', lt);
                if (gt == std::string_view::npos) break;
                std::string_view inner = o.substr(lt + 1, gt - lt - 1);
                ++depth;
                if (apply(inner)) {
                    const std::size_t cut = inner.find_first_of("= ");
                    // Keeps the bare tag name, "size" from "size=150%", and puts it in front so
                    // that closing runs in reverse order of opening.
                    closers.insert(closers.begin(), std::string(inner.substr(0, cut)));
                }
                --depth;
            }
            styleClosers.push_back(std::move(closers));
            return true;
        }
        return false;
    }

    void newline() {
        flush();
        // The newline span carries the current style because its size sets the height of the line
        // it starts, should that line stay empty.
        RichSpan s = current();
        s.newline = true;
        spans.push_back(std::move(s));
    }
};

}  // namespace

// Adds up rough widths as fractions of the font size: "Will" is 0.85 + 3 × 0.3 = 1.75, so 17.5 at
// size 10, and 6% more when bold. The loop steps by whole UTF-8 sequences, so a multi-byte
// character counts once, at 0.56.
float ApproximateFontMetrics::measure(std::string_view utf8, float size, bool bold, bool) const {
    float units = 0;
    for (std::size_t i = 0; i < utf8.size(); i += static_cast<std::size_t>(utf8SequenceLength(static_cast<unsigned char>(utf8[i])))) {
        const char c = utf8[i];
        if (c == ' ') units += 0.3f;
        else if (c == 'i' || c == 'l' || c == '.' || c == ',' || c == '\'' || c == '!' || c == '|') units += 0.3f;
        else if (c == 'm' || c == 'w' || c == 'M' || c == 'W') units += 0.85f;
        else if (c >= 'A' && c <= 'Z') units += 0.68f;
        else units += 0.56f;
    }
    return units * size * (bold ? 1.06f : 1.f);
}

const FontMetrics& fontMetrics() { return gMetrics ? *gMetrics : kApproximate; }
void setFontMetrics(const FontMetrics* metrics) { gMetrics = metrics; }
// Null while the approximate metrics are in use, which fontMetrics() alone would not reveal.
const FontMetrics* installedFontMetrics() { return gMetrics; }

const std::string* TextStyleSheet::find(std::string_view name) const {
    auto it = styles_.find(name);
    return it == styles_.end() ? nullptr : &it->second;
}

TextStyleSheet& TextStyleSheet::shared() {
    // Built on the first call and kept. Entries hold opening tags only, because apply works out
    // the matching closers itself.
    static TextStyleSheet sheet = [] {
        TextStyleSheet s;
        s.add("Title", "<b><size=150%>");
        s.add("H1", "<b><size=200%>");
        s.add("H2", "<b><size=150%>");
        s.add("Number", "<b><color=#FEE300>");
        s.add("Link", "<color=#2AAFFF>");
        s.add("Small", "<size=75%>");
        s.add("BlueTitle", "<b><color=#1E78C8>");
        return s;
    }();
    return sheet;
}

// Length in bytes, judged from the first byte: 0xC3 shifted right by 5 is 6, so 2. A stray
// continuation or invalid byte counts as 1, so loops that step by this result keep moving forward.
int utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

std::size_t utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += static_cast<std::size_t>(utf8SequenceLength(static_cast<unsigned char>(s[i])))) ++n;
    return n;
}

// Copies characters into the pending text and hands possible tags to apply. Tags left open stay in
// force to the end of the markup and need no closing.
std::vector<RichSpan> parseRichText(std::string_view markup, const RichTextBase& base, const TextStyleSheet* styles) {
    ParseState st(base, styles);
    std::size_t i = 0;
    while (i < markup.size()) {
        const char c = markup[i];
        if (c == '\n') {
            st.newline();
            ++i;
            continue;
        }
        // Dropped, so "\r\n" gives one line break.
        if (c == '\r') {
            ++i;
            continue;
        }
        if (c == '<') {
            const std::size_t gt = markup.find('>', i + 1);
            const std::size_t nextLt = markup.find('<', i + 1);
            // A tag needs a '>' before the next '<' and something in between. In "a < b <b>c" the
            // first '<' therefore stays text and the second opens bold.
            if (gt != std::string_view::npos && (nextLt == std::string_view::npos || gt < nextLt) && gt > i + 1) {
                if (st.apply(markup.substr(i + 1, gt - i - 1))) {
                    i = gt + 1;
                    continue;
                }
            }
        }
        // After a refused tag only its '<' is taken here; the rest follows character by character
        // and shows as written.
        st.pending.push_back(c);
        ++i;
    }
    st.flush();
    return std::move(st.spans);
}

std::string stripRichText(std::string_view markup) {
    std::string out;
    // Using the real parser keeps unrecognised tags in the result, just as they would be
    // displayed. Sprite spans have no text and add nothing.
    for (const RichSpan& s : parseRichText(markup, RichTextBase{})) {
        if (s.newline) out.push_back('\n');
        else out += s.text;
    }
    return out;
}

namespace {

// A stretch of one span that is placed as a unit: spaces, a word or part of one, or a sprite.
// `span` indexes the span list, where its style is looked up.
struct Piece {
    std::size_t span;
    std::string text;
    bool space = false;
    float width = 0;
};

struct Line {
    std::vector<Piece> pieces;
    float width = 0;   // without trailing spaces
    float cursor = 0;  // with them
    // The span of the first piece decides indent, alignment and fixed height for the whole line.
    std::size_t firstSpan = 0;
    bool hasFirst = false;
    float sizeHint = 0;  // size of an empty line's newline span
};

}  // namespace

// Fills `lines` first, since alignment without a box needs the widest line, then walks them to
// place the runs. Coordinates start at the top left, and y grows downwards.
TextLayout layoutRichText(const std::vector<RichSpan>& spans, const FontMetrics& metrics, const TextLayoutOptions& options) {
    auto pieceWidth = [&](const RichSpan& s, std::string_view text) -> float {
        if (!s.sprite.empty()) {
            // A sprite is as high as the font size, and its width follows the aspect ratio, taken
            // as 1 without a callback.
            const float aspect = options.spriteAspect ? options.spriteAspect(s.sprite) : 1.f;
            return s.size * aspect;
        }
        return metrics.measure(text, s.size, s.bold, s.italic);
    };

    std::vector<Line> lines(1);
    auto addPiece = [&](Piece p) {
        Line& line = lines.back();
        if (!line.hasFirst) {
            line.firstSpan = p.span;
            line.hasFirst = true;
        }
        line.cursor += p.width;
        // Spaces move only the cursor. The next word brings `width` up to it, so trailing spaces
        // never affect alignment.
        if (!p.space) line.width = line.cursor;
        line.pieces.push_back(std::move(p));
    };
    auto breakLine = [&](std::size_t spanForEmpty) {
        lines.emplace_back();
        lines.back().sizeHint = spans.empty() ? 0 : spans[spanForEmpty].size;
    };
    // The small allowance keeps rounding in the summed widths from wrapping text that just fits.
    const float limit = options.boxWidth + 0.01f;
    const bool wrap = options.wrap && options.boxWidth > 0;

    // Words are runs of non-space pieces, possibly across spans.
    std::vector<Piece> word;
    float wordWidth = 0;
    auto placeWord = [&] {
        if (word.empty()) return;
        Line* line = &lines.back();
        // With a box of 100, a cursor at 62 and a word of 45, 107 is too wide and the word starts
        // a new line. The width test avoids breaking a line that holds no word yet.
        if (wrap && line->width > 0 && line->cursor + wordWidth > limit) {
            breakLine(word.front().span);
            line = &lines.back();
        }
        if (wrap && wordWidth > limit) {
            // Longer than the box: break between characters.
            for (Piece& p : word) {
                const RichSpan& s = spans[p.span];
                if (!s.sprite.empty()) {
                    if (lines.back().width > 0 && lines.back().cursor + p.width > limit) breakLine(p.span);
                    addPiece(std::move(p));
                    continue;
                }
                std::size_t i = 0;
                while (i < p.text.size()) {
                    const std::size_t n = static_cast<std::size_t>(utf8SequenceLength(static_cast<unsigned char>(p.text[i])));
                    std::string ch = p.text.substr(i, n);
                    const float w = pieceWidth(s, ch);
                    // Each line takes at least one character, even if that character alone is
                    // wider than the box.
                    if (lines.back().width > 0 && lines.back().cursor + w > limit) breakLine(p.span);
                    addPiece(Piece{p.span, std::move(ch), false, w});
                    i += n;
                }
            }
        } else {
            for (Piece& p : word) addPiece(std::move(p));
        }
        word.clear();
        wordWidth = 0;
    };

    for (std::size_t si = 0; si < spans.size(); ++si) {
        const RichSpan& s = spans[si];
        if (s.newline) {
            // The waiting word belongs to the line being ended, so it is placed before the break.
            placeWord();
            breakLine(si);
            continue;
        }
        if (!s.sprite.empty()) {
            const float w = pieceWidth(s, {});
            // A sprite joins the current word, so it wraps together with text that touches it.
            word.push_back(Piece{si, {}, false, w});
            wordWidth += w;
            continue;
        }
        std::size_t i = 0;
        while (i < s.text.size()) {
            const bool sp = isSpace(s.text[i]);
            std::size_t j = i;
            while (j < s.text.size() && isSpace(s.text[j]) == sp) ++j;
            std::string text = s.text.substr(i, j - i);
            const float w = pieceWidth(s, text);
            if (sp) {
                // A space ends the word before it, which must be placed first to keep the order.
                placeWord();
                // Spaces at the start of a wrapped line vanish.
                if (!(wrap && lines.size() > 1 && lines.back().pieces.empty())) addPiece(Piece{si, std::move(text), true, w});
            } else {
                word.push_back(Piece{si, std::move(text), false, w});
                wordWidth += w;
            }
            i = j;
        }
    }
    // No space or newline follows the last word, so it is still waiting.
    placeWord();

    TextLayout out;
    float y = 0;
    float widest = 0;
    for (const Line& line : lines) widest = std::max(widest, line.width + (line.hasFirst ? spans[line.firstSpan].indent : 0));
    // Without a box the widest line serves as one: next to a line of 80, a centred line of 50
    // starts at 15.
    const float boxWidth = options.boxWidth > 0 ? options.boxWidth : widest;
    for (const Line& line : lines) {
        // Height for a line without pieces: the size noted by breakLine, or for an untouched first
        // line that of the first span, or 40 with no spans.
        float maxSize = line.sizeHint > 0 ? line.sizeHint : (spans.empty() ? 40.f : spans.front().size);
        if (!line.pieces.empty()) {
            maxSize = 0;
            // The largest size on the line sets the ascent, so pieces of different sizes share one
            // baseline.
            for (const Piece& p : line.pieces) maxSize = std::max(maxSize, spans[p.span].size);
        }
        const RichSpan* first = line.hasFirst ? &spans[line.firstSpan] : nullptr;
        const float indent = first ? first->indent : 0;
        const HAlign align = first ? first->align : HAlign::Left;
        const float ascent = metrics.ascent(maxSize);
        float advance = metrics.lineHeight(maxSize) * options.lineSpacing;
        // A line-height tag replaces the whole advance, including the line spacing option.
        if (first && first->lineHeight > 0) advance = first->lineHeight;
        // In a box of 200 with indent 20 and text 100 wide, 80 is free and centred text starts at
        // 60. The result is negative when the text is wider than the room, which shifts centred or
        // right-aligned text left.
        const float free = boxWidth - indent - line.width;
        float x = indent + (align == HAlign::Center ? free / 2 : align == HAlign::Right ? free : 0);
        const float baseline = y + ascent;
        // Points into out.runs, where push_back may move the elements, so it is set again or
        // cleared after each push. Starting at null on each line keeps runs from spanning lines.
        GlyphRun* open = nullptr;
        for (const Piece& p : line.pieces) {
            const RichSpan& s = spans[p.span];
            const float runX = x;
            x += p.width;
            if (!s.sprite.empty()) {
                GlyphRun r;
                r.sprite = s.sprite;
                r.x = runX;
                r.baseline = baseline - s.voffset;
                r.width = p.width;
                r.size = s.size;
                r.color = s.color;
                out.runs.push_back(std::move(r));
                open = nullptr;
                continue;
            }
            // Neighbouring pieces that look alike merge, so "Hello world" becomes one run instead
            // of three. colorSet counts too: text tagged with the base colour keeps its own run.
            if (open && open->size == s.size && open->bold == s.bold && open->italic == s.italic && open->color == s.color &&
                open->colorSet == s.colorSet &&
                open->baseline == baseline - s.voffset) {
                open->text += p.text;
                open->width += p.width;
                continue;
            }
            GlyphRun r;
            r.text = p.text;
            r.x = runX;
            r.baseline = baseline - s.voffset;
            r.width = p.width;
            r.size = s.size;
            r.bold = s.bold;
            r.italic = s.italic;
            r.color = s.color;
            r.colorSet = s.colorSet;
            out.runs.push_back(std::move(r));
            open = &out.runs.back();
        }
        y += advance;
    }
    // Trailing spaces in runs are harmless to draw but drop fully blank runs.
    std::erase_if(out.runs, [](const GlyphRun& r) {
        // A sprite run has empty text, for which all_of is true, so the sprite test is what keeps
        // it.
        return r.sprite.empty() && std::all_of(r.text.begin(), r.text.end(), [](char c) { return c == ' ' || c == '\t'; });
    });
    // The width actually used, indent included, not the width of the box.
    out.width = widest;
    out.height = y;
    out.lineCount = static_cast<int>(lines.size());
    return out;
}

}  // namespace zorvex::scene
