#pragma once
// Text: rich text laid out in the node's box, with outline, shadow and auto-size.
#include "platform/scene/components/graphic.h"
#include "platform/scene/node.h"
#include "platform/scene/rich_text.h"

#include <optional>
#include <string>

namespace zorvex::scene {

class Text : public ComponentOf<Text>, public Graphic {
public:
    static constexpr std::string_view kTypeName = "Text";
    static constexpr ComponentKind kKind = ComponentKind::Text;
    std::string_view typeName() const override { return kTypeName; }

    struct Outline {
        bool enabled = false;
        Color color = Color::black();
        float width = 4;
    };
    struct Shadow {
        bool enabled = false;
        Color color = Color{0, 0, 0, 0.5f};
        Vec2 offset{0, -4};
    };

    Text() { raycastTarget = false; }

    const std::string& text() const { return text_; }
    void setText(std::string value);
    // The text without its markup.
    std::string plainText() const;

    float fontSize() const { return fontSize_; }
    void setFontSize(float size);
    Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment a);
    bool bold() const { return bold_; }
    void setBold(bool b);
    bool italic() const { return italic_; }
    void setItalic(bool i);
    bool richText() const { return richText_; }
    void setRichText(bool r);
    bool wrap() const { return wrap_; }
    void setWrap(bool w);
    float lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(float s);
    // Shrinks the font (down to minFontSize) until the text fits its box.
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool on, float minFontSize = 16);
    float minFontSize() const { return minFontSize_; }
    // The size the text is laid out at: fontSize, or less when auto-sized.
    float effectiveFontSize() const {
        layout();
        return effectiveSize_;
    }

    Outline outline;
    Shadow shadow;

    // Laid out for the current box width (cached until the text, style or width change).
    const TextLayout& layout() const;
    float preferredWidth() const;
    float preferredHeight() const;
    // Whether the laid-out text fits inside the node's rectangle.
    bool fitsBox() const;

private:
    void dirty() { cacheValid_ = false; }
    std::string text_;
    float fontSize_ = 40;
    Alignment alignment_ = Alignment::UpperLeft;
    bool bold_ = false;
    bool italic_ = false;
    bool richText_ = true;
    bool wrap_ = true;
    float lineSpacing_ = 1.f;
    bool autoSize_ = false;
    float minFontSize_ = 16;
    mutable float effectiveSize_ = 40;
    mutable Vec2 cacheBox_{-1, -1};
    mutable TextLayout cache_;
    mutable bool cacheValid_ = false;
    mutable float cacheWidth_ = -1;
    mutable const FontMetrics* cacheMetrics_ = nullptr;
    mutable std::optional<float> preferredWidth_;
};

}  // namespace zorvex::scene
