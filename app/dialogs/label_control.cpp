/*
 * Forwards reads and writes to a wrapped text and its node, and copes with either being absent:
 * writes are then dropped, and reads give an empty text, zero or a clear colour. Visibility and
 * height act on the node, while text, colour and font size act on the text found in it.
 */
#include "app/dialogs/label_control.h"

#include "app/utils/kelvo_utils.h"

namespace zorvex {

LabelControl::LabelControl(scene::Node* node) : trans(node) {
    if (!node) return;
    _textPro = node->getComponentInChildren<scene::Text>(true);
    if (_textPro) _textPro->outline.enabled = false;
}

void LabelControl::SetActive(bool value) {
    if (trans) trans->setActive(value);
}

void LabelControl::SetContentHeight(float height) {
    // This resizes the node given to the constructor, which may be a parent of the text.
    if (trans) trans->setHeight(height);
}

void LabelControl::setEnabled(bool value) {
    if (_textPro) _textPro->setEnabled(value);
}

int LabelControl::integer() const { return _textPro ? KelvoUtils::ConvertToInt(_textPro->text()) : 0; }
void LabelControl::setInteger(int value) { setText(std::to_string(value)); }

std::string LabelControl::text() const { return _textPro ? _textPro->text() : std::string(); }
void LabelControl::setText(const std::string& value) {
    if (_textPro) _textPro->setText(value);
}

scene::Color LabelControl::color() const { return _textPro ? _textPro->color : scene::Color::clear(); }
void LabelControl::setColor(scene::Color value) {
    if (_textPro) _textPro->color = value;
}

void LabelControl::FontSize(float size) {
    // A size of zero or less leaves the font size as it is.
    if (_textPro && size > 0) _textPro->setFontSize(size);
}

}  // namespace zorvex
