/*
 * Keeps text_ valid by rebuilding it: the setters and typed input go through applyRules(), which
 * starts from an empty string and asks accepts() about one UTF-8 character at a time against what
 * it has kept so far. backspace() alone cuts text_ directly. After a change refreshChildren()
 * copies the state to the child labels, and then the signal is raised where there is one. Focus is
 * shared with the current SceneManager, which focus() and deactivate() keep in step with focused_.
 */
#include "platform/scene/components/input_field.h"
#include "platform/scene/components/text.h"
#include "platform/scene/scene_manager.h"

#include <algorithm>
#include <cctype>

namespace zorvex::scene {

// Returns false and leaves out as it was when the name is unknown.
bool InputField::parseContentType(std::string_view name, ContentType& out) {
    if (name == "Standard") out = ContentType::Standard;
    else if (name == "Alphanumeric") out = ContentType::Alphanumeric;
    else if (name == "Name") out = ContentType::Name;
    else if (name == "EmailAddress" || name == "Email") out = ContentType::EmailAddress;
    else if (name == "Password") out = ContentType::Password;
    else if (name == "IntegerNumber") out = ContentType::IntegerNumber;
    else return false;
    return true;
}

// Judges by the first byte alone, so ch must be a single UTF-8 character.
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
            // A minus sign may only come first: "-5" is kept whole, while "5-" becomes "5".
            return digit || (c == '-' && current.empty());
        case ContentType::Name:
            if (letter) return true;
            if (c == ' ') return !current.empty() && current.back() != ' ';
            if (c == '\'') return !current.empty() && current.back() != '\'' && current.back() != ' ';
            return false;
        case ContentType::EmailAddress: {
            if (!ascii) return false;
            if (letter || digit) return true;
            // One @, and not at the start: "a@@b" becomes "a@b".
            if (c == '@') return current.find('@') == std::string_view::npos && !current.empty();
            if (c == '.') return !current.empty() && current.back() != '.' && current.back() != '@';
            static constexpr std::string_view kAllowed = "!#$%&'*+-/=?^_`{|}~";
            return kAllowed.find(static_cast<char>(c)) != std::string_view::npos;
        }
    }
    return false;
}

// Characters that break a rule are dropped and the rest still go in. As a Name, "ann  LEE" with
// two spaces becomes "Ann Lee": the second space is refused because the kept text already ends in
// one.
std::string InputField::applyRules(std::string_view value) const {
    std::string out;
    std::size_t count = 0;
    for (std::size_t i = 0; i < value.size();) {
        const std::size_t n = static_cast<std::size_t>(utf8SequenceLength(static_cast<unsigned char>(value[i])));
        std::string ch(value.substr(i, n));
        i += n;
        // The limit counts characters kept, not bytes, and refused characters don't use it up.
        if (characterLimit_ > 0 && count >= static_cast<std::size_t>(characterLimit_)) break;
        if (!accepts(contentType_, out, ch)) continue;
        // Only single-byte letters change case, as toupper and tolower here work on one byte and
        // would corrupt a longer sequence.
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
    // Compared after the rules, so input that filters down to the present text raises nothing.
    if (v == text_) return;
    text_ = std::move(v);
    // Labels are refreshed before the signal, so a handler sees them already matching text_.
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
    // Text already held is filtered again under the new type, without raising onValueChanged.
    text_ = applyRules(text_);
    refreshChildren();
}

void InputField::setCharacterLimit(int limit) {
    // Negative limits become 0, which means no limit.
    characterLimit_ = std::max(0, limit);
    text_ = applyRules(text_);
    refreshChildren();
}

std::string InputField::displayText() const {
    if (contentType_ != ContentType::Password) return text_;
    // One star per character rather than per byte, so the mask matches what was typed.
    return std::string(utf8Length(text_), '*');
}

void InputField::focus() {
    if (focused_ || !isInteractable(node())) return;
    focused_ = true;
    if (SceneManager* m = SceneManager::current()) m->setFocus(this);
}

void InputField::deactivate() {
    if (!focused_) return;
    // Cleared before calling out, so a nested call from setFocus() or a handler returns at once
    // and onEndEdit is raised once.
    focused_ = false;
    // Focus is released only if this field still holds it; another field may have taken it
    // already.
    if (SceneManager* m = SceneManager::current(); m && m->focusedField() == this) m->setFocus(nullptr);
    onEndEdit.raise(text_);
}

void InputField::insertText(std::string_view utf8) {
    if (!isInteractable(node())) return;
    // Appends at the end and filters the whole again, so rules that look at the preceding
    // character also hold across the join.
    setText(text_ + std::string(utf8));
}

void InputField::backspace() {
    if (text_.empty() || !isInteractable(node())) return;
    // Steps back over continuation bytes (10xxxxxx) to the start of the last character. For "é",
    // bytes C3 A9, i goes from 1 to 0 and both bytes are erased.
    std::size_t i = text_.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
    text_.erase(i);
    refreshChildren();
    onValueChanged.raise(text_);
}

void InputField::onPointerClick(const PointerEvent&) { focus(); }

void InputField::onDisable() { deactivate(); }

void InputField::refreshChildren() {
    // Setters may run before the component has a node; onEnable() and update() bring the labels up
    // to date later.
    if (!attached()) return;
    Node& n = node();
    if (Node* t = n.findOptional("Text")) {
        if (Text* label = t->getComponent<Text>()) {
            // Typed markup must show as the characters themselves.
            label->setRichText(false);
            label->setText(displayText());
        }
    }
    if (Node* p = n.findOptional("Placeholder")) {
        Text* label = p->getComponent<Text>();
        // With no placeholder set, the label's own wording is adopted first, or the next line
        // would blank it.
        if (label && placeholder_.empty()) placeholder_ = label->text();
        if (label) label->setText(placeholder_);
        p->setActive(text_.empty());
    }
}

}  // namespace zorvex::scene
