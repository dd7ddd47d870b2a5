#pragma once
// A thin wrapper over one text element of a dialog: its text, colour, size and shadow.
// Built from a scene node; the first text at or below the node is the one wrapped. Its outline
// is switched off when the wrapper is made (the dialog's labels use shadows).
#include <string>

#include "platform/scene/components.h"

namespace zorvex {

class LabelControl {
public:
    LabelControl() = default;
    explicit LabelControl(scene::Node* node);

    scene::Node* trans = nullptr;
    scene::Text* _textPro = nullptr;

    void SetActive(bool value);
    bool activeSelf() const { return trans && trans->activeSelf(); }
    // The height of the label's box.
    void SetContentHeight(float height);
    bool isNull() const { return _textPro == nullptr; }

    bool enabled() const { return _textPro && _textPro->enabled(); }
    void setEnabled(bool value);
    // The text read as a whole number (an unparsable text reads as 0); writing shows the number.
    int integer() const;
    void setInteger(int value);
    std::string text() const;
    void setText(const std::string& value);
    scene::Color color() const;
    void setColor(scene::Color value);
    void FontSize(float size);
    // Outline and shadow of the text (null when there is no text).
    scene::Text::Outline* outline() { return _textPro ? &_textPro->outline : nullptr; }
    scene::Text::Shadow* shadow() { return _textPro ? &_textPro->shadow : nullptr; }
};

}  // namespace zorvex
