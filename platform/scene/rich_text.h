#pragma once
// Rich text: the markup of our labels and its layout into lines.
//
// Tags: <b> <i> <size=40> <size=150%> <color=#RRGGBB[AA]|name> <sprite name="x"> (or
// <sprite=x>) <align=left|center|right> <indent=40|10%> <line-height=90|120%> <voffset=10>
// <style=Name>, each closed by </tag>. A tag we do not know is shown as written.
#include "platform/scene/types.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex::scene {

// Font measurements for layout. The desktop backend measures with the real font; headless
// mode uses a table of the same font's advances.
class FontMetrics {
public:
    virtual ~FontMetrics() = default;
    // Advance width of a UTF-8 string in one style.
    virtual float measure(std::string_view utf8, float size, bool bold, bool italic) const = 0;
    virtual float ascent(float size) const { return size * 0.9f; }
    virtual float descent(float size) const { return size * 0.25f; }
    virtual float lineHeight(float size) const { return ascent(size) + descent(size); }
};

// A rough stand-in used when no backend installed better metrics.
class ApproximateFontMetrics : public FontMetrics {
public:
    float measure(std::string_view utf8, float size, bool bold, bool italic) const override;
};

// The process-wide metrics (never null).
const FontMetrics& fontMetrics();
// Installs metrics; the caller keeps them alive. nullptr restores the approximate ones.
void setFontMetrics(const FontMetrics* metrics);
// What setFontMetrics() installed (nullptr: the approximate ones are in use).
const FontMetrics* installedFontMetrics();

enum class HAlign { Left, Center, Right };

struct RichSpan {
    std::string text;     // UTF-8, no tags, no newline (newlines are their own spans)
    bool newline = false;
    std::string sprite;   // an inline picture instead of text
    float size = 40;
    bool bold = false;
    bool italic = false;
    Color color;
    float voffset = 0;
    // paragraph settings in force where the span starts
    HAlign align = HAlign::Left;
    bool alignSet = false;
    float indent = 0;
    float lineHeight = 0;  // 0: the font's own
    bool colorSet = false; // inside a <color> tag: the tag's colour wins over the label's
};

// Named styles for <style=Name>: the opening tags; the closing ones are derived.
class TextStyleSheet {
public:
    void add(std::string name, std::string openingTags) { styles_[std::move(name)] = std::move(openingTags); }
    const std::string* find(std::string_view name) const;
    static TextStyleSheet& shared();  // the game's sheet ("Title", "H1", "Number", ...)

private:
    std::map<std::string, std::string, std::less<>> styles_;
};

struct RichTextBase {
    float size = 40;
    bool bold = false;
    bool italic = false;
    Color color;
    HAlign align = HAlign::Left;
};

std::vector<RichSpan> parseRichText(std::string_view markup, const RichTextBase& base,
                                    const TextStyleSheet* styles = &TextStyleSheet::shared());
// The text without its markup (sprites dropped, newlines kept).
std::string stripRichText(std::string_view markup);

struct GlyphRun {
    std::string text;
    std::string sprite;
    float x = 0;         // from the left of the box
    float baseline = 0;  // from the top of the text block, downwards
    float width = 0;
    float size = 40;
    bool bold = false;
    bool italic = false;
    Color color;
    bool colorSet = false;
};

struct TextLayout {
    std::vector<GlyphRun> runs;
    float width = 0;   // widest line
    float height = 0;  // all lines
    int lineCount = 0;
};

struct TextLayoutOptions {
    float boxWidth = 0;
    bool wrap = true;
    float lineSpacing = 1.0f;  // multiplies the line advance
    // Aspect ratio (width / height) of an inline picture; 1 when not given.
    std::function<float(const std::string&)> spriteAspect;
};

TextLayout layoutRichText(const std::vector<RichSpan>& spans, const FontMetrics& metrics, const TextLayoutOptions& options);

// Number of bytes of the UTF-8 sequence starting with this byte (1 for stray bytes).
int utf8SequenceLength(unsigned char lead);
std::size_t utf8Length(std::string_view s);

}  // namespace zorvex::scene
