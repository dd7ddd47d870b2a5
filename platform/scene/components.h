#pragma once
// The built-in components: pictures, text, buttons, toggles, input fields, scroll views,
// opacity groups, canvases, masks, layout groups and fitters.
#include "platform/scene/node.h"
#include "platform/scene/rich_text.h"

#include <optional>
#include <string>

namespace zorvex::scene {

// Anything drawn: a colour and whether it takes pointer hits.
class Graphic {
public:
    virtual ~Graphic() = default;
    Color color;
    bool raycastTarget = true;
};

class Image : public ComponentOf<Image>, public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };

    static constexpr std::string_view kTypeName = "Image";
    static constexpr ComponentKind kKind = ComponentKind::Image;
    std::string_view typeName() const override { return kTypeName; }

    std::string sprite;  // a named picture; empty draws a plain rectangle of the colour
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;  // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; Radial: 0 top
    float fillAmount = 1.f;
    bool preserveAspect = false;
    // Sized rectangles round their own corners when they have no picture.
    float cornerRadius = 0;

    // Gives the node the picture's own size (no change when the picture is unknown).
    void setNativeSize();
};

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

// Shared by the controls: interactable, and whether the opacity groups above let it be.
class Selectable {
public:
    virtual ~Selectable() = default;
    bool interactable = true;
    bool isInteractable(const Node& node) const;
};

class Button : public ComponentOf<Button>, public Selectable {
public:
    static constexpr std::string_view kTypeName = "Button";
    static constexpr ComponentKind kKind = ComponentKind::Button;
    std::string_view typeName() const override { return kTypeName; }

    Signal<> onClick;
    float pressScale = 0.94f;  // scale while held down

    // Presses it as a click would (when interactable).
    void press();
    bool pressed() const { return pressed_; }

    bool handlesClick() const override { return true; }
    void onPointerDown(const PointerEvent&) override;
    void onPointerUp(const PointerEvent&) override;
    void onPointerClick(const PointerEvent&) override;
    void update() override;
    void onDisable() override;

private:
    bool pressed_ = false;
    float factor_ = 1.f;
    Vec2 baseScale_{1, 1};
};

class Toggle : public ComponentOf<Toggle>, public Selectable {
public:
    static constexpr std::string_view kTypeName = "Toggle";
    static constexpr ComponentKind kKind = ComponentKind::Toggle;
    std::string_view typeName() const override { return kTypeName; }

    Signal<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void setIsOn(bool value);
    void setIsOnWithoutNotify(bool value);

    bool handlesClick() const override { return true; }
    void onPointerClick(const PointerEvent&) override;
    void onEnable() override { showState(); }

private:
    void showState();  // the child "Checkmark" shows the state
    bool isOn_ = false;
};

class InputField : public ComponentOf<InputField>, public Selectable {
public:
    static constexpr std::string_view kTypeName = "InputField";
    static constexpr ComponentKind kKind = ComponentKind::InputField;
    std::string_view typeName() const override { return kTypeName; }

    enum class ContentType { Standard, Alphanumeric, Name, EmailAddress, Password, IntegerNumber };

    Signal<const std::string&> onValueChanged;
    Signal<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    void setText(std::string value);               // notifies onValueChanged when it changes
    void setTextWithoutNotify(std::string value);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string value);
    ContentType contentType() const { return contentType_; }
    void setContentType(ContentType type);
    int characterLimit() const { return characterLimit_; }  // 0: no limit
    void setCharacterLimit(int limit);
    // What the field shows: the text, masked for passwords.
    std::string displayText() const;

    bool focused() const { return focused_; }
    void focus();
    // Leaves the field: raises onEndEdit.
    void deactivate();
    // Typed input: each character goes through the content type's rules and the limit.
    void insertText(std::string_view utf8);
    void backspace();

    bool handlesClick() const override { return true; }
    void onPointerClick(const PointerEvent&) override;
    void onEnable() override { refreshChildren(); }
    void onDisable() override;
    void update() override { refreshChildren(); }

    static bool parseContentType(std::string_view name, ContentType& out);
    // Whether one more character may follow `current` under a content type.
    static bool accepts(ContentType type, std::string_view current, std::string_view character);

private:
    void refreshChildren();  // children "Text" and "Placeholder" mirror the state
    std::string applyRules(std::string_view value) const;
    std::string text_;
    std::string placeholder_;
    ContentType contentType_ = ContentType::Standard;
    int characterLimit_ = 0;
    bool focused_ = false;
};

class ScrollRect : public ComponentOf<ScrollRect> {
public:
    static constexpr std::string_view kTypeName = "ScrollRect";
    static constexpr ComponentKind kKind = ComponentKind::ScrollRect;
    std::string_view typeName() const override { return kTypeName; }

    bool horizontal = false;
    bool vertical = true;
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second
    std::string contentPath = "Viewport/Content";  // relative to this node
    std::string viewportPath = "Viewport";

    Signal<const PointerEvent&> onDragBegin;
    Signal<const PointerEvent&> onDragEnd;
    Signal<Vec2> onValueChanged;

    Node* content() const;
    Node* viewport() const;
    // 0..1 on each axis; x 0 = left, y 1 = top (the start of a vertical list).
    Vec2 normalizedPosition() const;
    void setNormalizedPosition(Vec2 value);
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void setVerticalNormalizedPosition(float v) { setNormalizedPosition({normalizedPosition().x, v}); }
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    void setHorizontalNormalizedPosition(float v) { setNormalizedPosition({v, normalizedPosition().y}); }
    bool dragging() const { return dragging_; }
    Vec2 velocity() const { return velocity_; }
    void stopMovement() { velocity_ = {}; }
    // Moves the content as a drag by this much would (mouse wheel), within its bounds.
    void scrollBy(Vec2 delta) { moveContent({horizontal ? delta.x : 0.f, vertical ? delta.y : 0.f}); }

    bool handlesDrag() const override { return true; }
    void onBeginDrag(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void onEndDrag(const PointerEvent& e) override;
    void lateUpdate() override;

private:
    void moveContent(Vec2 delta);
    Vec2 scrollRange() const;  // how far content can move on each axis (>= 0)
    bool dragging_ = false;
    Vec2 velocity_;
    Vec2 lastDelta_;
};

class CanvasGroup : public ComponentOf<CanvasGroup> {
public:
    static constexpr std::string_view kTypeName = "CanvasGroup";
    static constexpr ComponentKind kKind = ComponentKind::CanvasGroup;
    std::string_view typeName() const override { return kTypeName; }
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};

class Canvas : public ComponentOf<Canvas> {
public:
    static constexpr std::string_view kTypeName = "Canvas";
    static constexpr ComponentKind kKind = ComponentKind::Canvas;
    std::string_view typeName() const override { return kTypeName; }
    bool overrideSorting = false;  // nested canvases: sort on their own
    int sortingOrder = 0;
};

// Clips what is below it to its rectangle (drawing and hits).
class Mask : public ComponentOf<Mask> {
public:
    static constexpr std::string_view kTypeName = "Mask";
    static constexpr ComponentKind kKind = ComponentKind::Mask;
    std::string_view typeName() const override { return kTypeName; }
};

class LayoutElement : public ComponentOf<LayoutElement> {
public:
    static constexpr std::string_view kTypeName = "LayoutElement";
    static constexpr ComponentKind kKind = ComponentKind::LayoutElement;
    std::string_view typeName() const override { return kTypeName; }
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
};

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup {
public:
    virtual ~LayoutGroup() = default;
    Padding padding;
    float spacing = 0;
    Alignment childAlignment = Alignment::UpperLeft;
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childForceExpandWidth = false;
    bool childForceExpandHeight = false;
    bool reverseArrangement = false;
    virtual bool isVertical() const = 0;
};

class HorizontalLayoutGroup : public ComponentOf<HorizontalLayoutGroup>, public LayoutGroup {
public:
    static constexpr std::string_view kTypeName = "HorizontalLayoutGroup";
    static constexpr ComponentKind kKind = ComponentKind::HorizontalLayoutGroup;
    std::string_view typeName() const override { return kTypeName; }
    bool isVertical() const override { return false; }
};

class VerticalLayoutGroup : public ComponentOf<VerticalLayoutGroup>, public LayoutGroup {
public:
    static constexpr std::string_view kTypeName = "VerticalLayoutGroup";
    static constexpr ComponentKind kKind = ComponentKind::VerticalLayoutGroup;
    std::string_view typeName() const override { return kTypeName; }
    bool isVertical() const override { return true; }
};

class ContentSizeFitter : public ComponentOf<ContentSizeFitter> {
public:
    static constexpr std::string_view kTypeName = "ContentSizeFitter";
    static constexpr ComponentKind kKind = ComponentKind::ContentSizeFitter;
    std::string_view typeName() const override { return kTypeName; }
    enum class Fit { Unconstrained, MinSize, PreferredSize };
    Fit horizontalFit = Fit::Unconstrained;
    Fit verticalFit = Fit::Unconstrained;
};

// Layout: sizes from layout groups and fitters, applied top-down over a subtree. Runs every
// frame after lateUpdate; call it directly when sizes must be right within the same frame.
void rebuildLayout(Node& root);
// The size a node asks for on an axis (0 = width, 1 = height).
float preferredSize(const Node& node, int axis);
float minSize(const Node& node, int axis);
float flexibleSize(const Node& node, int axis);

// Product of the opacity groups above and on a node.
float groupAlpha(const Node& node);
// Whether the groups above let pointer hits through / let controls act.
bool groupBlocksRaycasts(const Node& node);
bool groupInteractable(const Node& node);

}  // namespace zorvex::scene
