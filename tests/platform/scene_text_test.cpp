// Rich-text markup and its layout into lines.
#include "platform/scene/components.h"
#include "platform/scene/rich_text.h"

#include <gtest/gtest.h>

namespace zorvex::scene {
namespace {

// Every character is `size` wide, spaces half: easy sums.
class MonoMetrics : public FontMetrics {
public:
    // Adds up the width one UTF-8 character at a time; the unnamed last flag has no effect on it.
    float measure(std::string_view s, float size, bool bold, bool) const override {
        float w = 0;
        // Steps by the sequence length read from the lead byte, so a multi-byte character adds one
        // `size`, not one per byte.
        for (std::size_t i = 0; i < s.size(); i += static_cast<std::size_t>(utf8SequenceLength(static_cast<unsigned char>(s[i]))))
            w += s[i] == ' ' ? size / 2 : size;
        // Bold widens the whole string by half: "ab" at size 10 is 20 wide, or 30 in bold.
        return bold ? w * 1.5f : w;
    }
    // Ascent and descent add up to exactly `size`, which is why lines of size 10 below are 10 high
    // with the first baseline at 8.
    float ascent(float size) const override { return size * 0.8f; }
    float descent(float size) const override { return size * 0.2f; }
};

// Turns a span into a short string for comparison. Size is written for text and sprites alike, the
// other attributes only when they differ from their defaults, in the fixed order below that the
// expected strings must follow.
std::string describe(const RichSpan& s) {
    if (s.newline) return "\\n";
    std::string d = s.sprite.empty() ? "'" + s.text + "'" : "[" + s.sprite + "]";
    // The int casts here and below drop fractions, so expected values should be whole numbers.
    d += " " + std::to_string(static_cast<int>(s.size));
    if (s.bold) d += " b";
    if (s.italic) d += " i";
    // Says only that the colour is not white, not which colour it is.
    if (!(s.color == Color::white())) d += " c";
    if (s.voffset != 0) d += " v" + std::to_string(static_cast<int>(s.voffset));
    if (s.alignSet) d += s.align == HAlign::Center ? " center" : s.align == HAlign::Right ? " right" : " left";
    if (s.indent != 0) d += " in" + std::to_string(static_cast<int>(s.indent));
    if (s.lineHeight != 0) d += " lh" + std::to_string(static_cast<int>(s.lineHeight));
    return d;
}

// The base size of 40 is what relative values resolve against: 50% gives 20, and -0.5em gives -20.
std::vector<std::string> parse(std::string_view markup) {
    RichTextBase base;
    base.size = 40;
    std::vector<std::string> out;
    for (const RichSpan& s : parseRichText(markup, base)) out.push_back(describe(s));
    return out;
}

using V = std::vector<std::string>;

TEST(SceneRichText, TagsBecomeStyledSpans) {
    struct Case {
        const char* markup;
        V spans;
    };
    const Case cases[] = {
        {"plain", {"'plain' 40"}},
        {"a<b>b</b>c", {"'a' 40", "'b' 40 b", "'c' 40"}},
        {"<i><b>x</b></i>", {"'x' 40 b i"}},
        {"<size=80>big</size><size=50%>half</size>", {"'big' 80", "'half' 20"}},
        {"<color=#FF0000>red</color>", {"'red' 40 c"}},
        {"<sprite name=\"coin\"> x3", {"[coin] 40", "' x3' 40"}},
        {"<sprite=rocket>", {"[rocket] 40"}},
        {"<align=center>mid</align>", {"'mid' 40 center"}},
        {"<indent=30>in", {"'in' 40 in30"}},
        {"<line-height=100>tall", {"'tall' 40 lh100"}},
        {"<voffset=10>up", {"'up' 40 v10"}},
        {"<voffset=-0.5em>down", {"'down' 40 v-20"}},
        {"one\ntwo", {"'one' 40", "\\n", "'two' 40"}},
        {"<style=Title>T</style>t", {"'T' 60 b", "'t' 40"}},
        // What is not ours stays as written.
        {"1 < 2 and <blink>", {"'1 < 2 and <blink>' 40"}},
        {"<size=huge>x", {"'<size=huge>x' 40"}},
        {"<b>unclosed", {"'unclosed' 40 b"}},
        {"</b>stray close", {"'stray close' 40"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        EXPECT_EQ(parse(c.markup), c.spans);
    }
    EXPECT_EQ(stripRichText("<b>If no one beats your score</b>\n<size=40>now</size>"), "If no one beats your score\nnow");
}

TEST(SceneRichText, WordsWrapToTheBoxAndLinesAlign) {
    MonoMetrics m;
    RichTextBase base;
    base.size = 10;
    TextLayoutOptions o;
    o.boxWidth = 100;  // ten characters
    const TextLayout l = layoutRichText(parseRichText("aaaa bbbb cccc\n<align=right>dd</align>", base), m, o);
    // Wrapping makes two lines and the newline a third. This and the run count are asserts because
    // the checks below index into `runs`.
    ASSERT_EQ(l.lineCount, 3);
    // "aaaa bbbb" is 95 wide; "cccc" would not fit after it.
    ASSERT_EQ(l.runs.size(), 3u);
    // The run keeps the space it broke at: 40 + 5 + 40 is 85, 90 with that space, and "cccc" would
    // bring it to 130.
    EXPECT_EQ(l.runs[0].text, "aaaa bbbb ");
    EXPECT_FLOAT_EQ(l.runs[0].baseline, 8);
    EXPECT_EQ(l.runs[1].text, "cccc");
    EXPECT_FLOAT_EQ(l.runs[1].x, 0);
    EXPECT_FLOAT_EQ(l.runs[1].baseline, 18);
    EXPECT_EQ(l.runs[2].text, "dd");
    // "dd" is 20 wide, so right alignment starts it at 100 - 20.
    EXPECT_FLOAT_EQ(l.runs[2].x, 80);
    EXPECT_FLOAT_EQ(l.height, 30);

    // A word longer than the box breaks between characters instead of overflowing.
    const TextLayout longWord = layoutRichText(parseRichText("abcdefghijklmnop", base), m, o);
    // Sixteen letters need 160, so ten fill the first line and six go to the second.
    EXPECT_EQ(longWord.lineCount, 2);
    EXPECT_LE(longWord.width, 100);

    // Centred lines sit in the middle of the box; sprites take room like a glyph.
    TextLayoutOptions centred = o;
    // An aspect of 2 makes a sprite twice as wide as the font size, here 20.
    centred.spriteAspect = [](const std::string&) { return 2.f; };
    RichTextBase mid = base;
    mid.align = HAlign::Center;
    const TextLayout c = layoutRichText(parseRichText("ab<sprite=coin>", mid), m, centred);
    ASSERT_EQ(c.runs.size(), 2u);
    EXPECT_FLOAT_EQ(c.runs[0].x, (100 - 20 - 20) / 2.f);
    EXPECT_EQ(c.runs[1].sprite, "coin");
    EXPECT_FLOAT_EQ(c.runs[1].width, 20);
}

TEST(SceneRichText, TextComponentMeasuresAgainstItsBox) {
    MonoMetrics m;
    // Installs a pointer to the local `m` for text components to measure with, so it must be
    // cleared before `m` goes out of scope.
    setFontMetrics(&m);
    Node n("Label");
    n.transform().sizeDelta = {100, 25};
    auto& t = n.addComponent<Text>();
    t.setFontSize(10);
    t.setText("aaaa bbbb");
    EXPECT_TRUE(t.fitsBox());
    EXPECT_FLOAT_EQ(t.preferredWidth(), 85);
    t.setText("aaaa bbbb cccc dddd eeee");
    EXPECT_FALSE(t.fitsBox());  // three lines: 30 high in a 25 box
    EXPECT_FLOAT_EQ(t.preferredHeight(), 30);
    t.setWrap(false);
    // Without wrapping, twenty letters and four spaces make one line of 220.
    EXPECT_EQ(t.layout().lineCount, 1);
    // Auto-sizing shrinks the font until the line fits the box, and no further than allowed.
    t.setAutoSize(true, 2);
    EXPECT_TRUE(t.fitsBox());
    // 220 wide at size 10 in a 100 box: about 100 / 220 of the size.
    EXPECT_NEAR(t.effectiveFontSize(), 10 * 100 / 220.f, 0.25f);
    // With a minimum of 9 the line is still 198 wide, so the size stops there and the text does
    // not fit.
    t.setAutoSize(true, 9);
    EXPECT_FLOAT_EQ(t.effectiveFontSize(), 9);
    EXPECT_FALSE(t.fitsBox());
    // The checks above are EXPECTs, not ASSERTs, so a failing one still reaches this reset.
    setFontMetrics(nullptr);
}

}  // namespace
}  // namespace zorvex::scene
