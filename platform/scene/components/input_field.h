#pragma once
// InputField: typed text under a content type's rules, masked for passwords.
#include "platform/scene/components/selectable.h"
#include "platform/scene/node.h"

#include <string>
#include <string_view>

namespace zorvex::scene {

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

}  // namespace zorvex::scene
