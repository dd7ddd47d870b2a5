/*
 * Turns the JSON dialog templates into typed values and lays them onto a popup window.
 * PopupTemplates::read checks the template names, merges a template with its optional base and its
 * tutorial overrides, and parses a normal and a tutorial variant for every dialog type; get picks
 * one of the two. PopupTemplate::apply then calls the window's and content's setters for the parts
 * the template holds, so a part it leaves out keeps the state it had before. "{today}" is filled
 * in during apply, so the date is that of the moment the dialog is set up.
 */
#include "app/dialogs/popup_template.h"

#include <algorithm>
#include <ctime>

#include "app/dialogs/popup_window.h"
#include "platform/engine.h"
#include "platform/scene/layout_file.h"

namespace zorvex {

using scene::Color;
using scene::LayoutContext;
using scene::LayoutValues;

namespace {

// Indexed by tm_mon, which runs from 0 for January, so the order matters.
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
// Indexed by tm_wday, where 0 is Sunday.
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

constexpr std::string_view kToday = "{today}";

// A template text with its "{today}" filled in. The text carries its own space before the
// date, so the one left after the weekday's comma goes.
std::string expand(const std::string& text) {
    std::size_t at = text.find(kToday);
    if (at == std::string::npos) return text;
    std::string today = afterFirstComma(longDateToday());
    // "Tuesday, December 23, 2026" arrives as " December 23, 2026" and loses its leading space. If
    // there were nothing but spaces, find_first_not_of would give npos, and the min turns that
    // into erasing the whole string.
    today.erase(0, std::min(today.size(), today.find_first_not_of(' ')));
    std::string out = text;
    // The search goes on behind the inserted date, so several marks are replaced and inserted text
    // is not scanned again.
    for (; at != std::string::npos; at = out.find(kToday, at + today.size())) out.replace(at, kToday.size(), today);
    return out;
}

// Reads an enum value by its name, trying the values 0 to N - 1, so the enum must be contiguous
// from 0. A missing key returns false and leaves the decision to the caller; an unknown name goes
// to v.fail, which must not return, since no result follows it.
template <class E, int N>
bool enumByName(LayoutValues& v, std::string_view key, E& out, std::string_view (*nameOf)(E)) {
    std::string s;
    if (!v.string(key, s)) return false;
    for (int i = 0; i < N; ++i)
        if (nameOf(static_cast<E>(i)) == s) {
            out = static_cast<E>(i);
            return true;
        }
    v.fail(key, "unknown name \"" + s + "\"");
}

// Reads one nested object of a template; `read` takes its values and fills `out`.
template <class T, class Read>
void nested(LayoutValues& v, std::string_view key, std::optional<T>& out, Read read) {
    json o;
    // A missing key leaves the optional empty, which is how apply later knows to leave that part
    // alone.
    if (!v.object(key, o)) return;
    const LayoutContext at = v.inner(key);
    LayoutValues inner(o, at);
    T value{};
    read(inner, value);
    inner.finish();
    out = std::move(value);
}

// The colours stay optional so that the callers can tell "not given" from a real colour and pick
// the matching setter.
void readLabel(LayoutValues& v, PopupTemplate::Label& l) {
    v.string("text", l.text);
    v.number("height", l.height);
    Color c;
    if (v.color("color", c)) l.color = c;
    if (v.color("shadowColor", c)) l.shadowColor = c;
}

void readMessage(LayoutValues& v, PopupTemplate::Message& m) {
    v.string("text", m.text);
    Color c;
    if (v.color("color", c)) m.color = c;
    if (v.color("shadowColor", c)) m.shadowColor = c;
    // The content's setters take a shadow colour only together with a text colour, and apply tests
    // the text colour first, so a lone shadow colour would be dropped.
    if (m.shadowColor && !m.color) v.fail("shadowColor", "needs a color too");
}

// The colour is required because apply hands it on unconditionally; the text may be left out.
void readButton(LayoutValues& v, PopupTemplate::Button& b) {
    v.string("text", b.text);
    if (!v.color("color", b.color)) v.fail("color", "a button needs a colour");
}

// The elements of an array of objects under `key`, each read by `read`.
template <class T, class Read>
std::vector<T> list(LayoutValues& v, std::string_view key, Read read) {
    std::vector<T> out;
    json a;
    // A missing array gives an empty list, the same as an empty one.
    if (!v.array(key, a)) return out;
    for (std::size_t i = 0; i < a.length(); ++i) {
        const json e = a.value(i);
        // Puts the index into the error path, for example "buttons[2]".
        const LayoutContext at = v.inner(std::string(key) + "[" + std::to_string(i) + "]");
        if (e.type() != jsonType::_object) at.fail("expected an object");
        LayoutValues inner(e, at);
        T value{};
        read(inner, value);
        inner.finish();
        out.push_back(std::move(value));
    }
    return out;
}

// Apply passes these strings on as they are; unlike the other texts, they do not get "{today}"
// filled in.
void readProfile(LayoutValues& v, PopupTemplate::Profile& p) {
    v.string("name", p.name);
    v.string("undos", p.undos);
    v.string("rounds", p.rounds);
    v.string("picture", p.picture);
}

// Parses one template whose base and overrides are already merged in. Combinations that apply has
// no setter for are rejected here, so apply can choose its calls without reporting errors.
PopupTemplate readTemplate(const json& object, const LayoutContext& where) {
    PopupTemplate t;
    LayoutValues v(object, where);
    scene::Vec2 size;
    if (v.vec2("panel", size)) t.panel = size;
    nested(v, "title", t.title, [](LayoutValues& l, PopupTemplate::Label& out) {
        readLabel(l, out);
        // The window title is coloured only when both colours are present, so one without the
        // other is an error.
        if (out.color.has_value() != out.shadowColor.has_value()) l.fail("color", "a title colour goes with a shadowColor");
    });
    nested(v, "header", t.header, [](LayoutValues& h, PopupTemplate::Header& out) {
        if (!enumByName<PopupHeaderType, kPopupHeaderTypeCount>(h, "icon", out.icon, popupHeaderTypeName)) h.fail("icon", "missing");
        h.number("height", out.height);
    });
    nested(v, "frame", t.frame, [](LayoutValues& f, PopupTemplate::Frame& out) {
        f.string("sprite", out.sprite);
        f.number("height", out.height);
    });
    nested(v, "contentTitle", t.contentTitle, [](LayoutValues& c, PopupTemplate::ContentTitle& out) {
        readMessage(c, out);
        // Both SetTitleWithSeparator overloads need a colour; a plain title has no way to show the
        // separator.
        if (c.boolean("separator", out.separator) && out.separator && !out.color) c.fail("separator", "needs a color too");
        float f = 0;
        // Going through a local float keeps "not given" apart from 0, so apply changes the label's
        // height or font size only when the template names one.
        if (c.number("height", f)) out.height = f;
        if (c.number("fontSize", f)) out.fontSize = f;
        scene::Vec2 o;
        if (c.vec2("shadowOffset", o)) out.shadowOffset = o;
    });
    nested(v, "message", t.message, readMessage);
    nested(v, "image", t.image, [](LayoutValues& i, PopupTemplate::Picture& out) {
        i.string("sprite", out.sprite);
        i.string("overlay", out.overlay);
        float f = 0;
        if (i.number("fill", f)) out.fill = f;
    });
    nested(v, "inputFields", t.inputFields, [](LayoutValues& f, PopupTemplate::Fields& out) {
        out.fields = list<PopupTemplate::Field>(f, "fields", [](LayoutValues& e, PopupTemplate::Field& field) {
            e.string("placeholder", field.placeholder);
            std::string type;
            if (e.string("contentType", type) && !scene::InputField::parseContentType(type, field.contentType))
                e.fail("contentType", "unknown content type \"" + type + "\"");
        });
        // The list position becomes the slot number in apply, and the content has only
        // MAX_INPUTFIELDS slots.
        if (out.fields.size() > static_cast<std::size_t>(PopupContent::MAX_INPUTFIELDS)) f.fail("fields", "at most 4");
        f.number("height", out.height);
    });
    nested(v, "contentButtons", t.contentButtons, [](LayoutValues& b, PopupTemplate::Buttons& out) {
        out.buttons = list<PopupTemplate::Button>(b, "buttons", readButton);
        // The same limit for the content's button slots.
        if (out.buttons.size() > static_cast<std::size_t>(PopupContent::MAX_BUTTONS)) b.fail("buttons", "at most 5");
        b.number("height", out.height);
    });
    nested(v, "challenge", t.challenge, [](LayoutValues& c, PopupTemplate::Challenge& out) {
        // The mode has no fallback: a challenge object without one is an error, while undos and
        // the two profiles may be missing.
        if (!enumByName<PopupType, kPopupTypeCount>(c, "mode", out.mode, popupTypeName)) c.fail("mode", "missing");
        c.integer("count", out.count);
        int undos = 0;
        if (c.integer("undos", undos)) out.undos = undos;
        nested(c, "challenger", out.challenger, readProfile);
        nested(c, "player", out.player, readProfile);
    });
    // In contrast to the optionals, this flag and the two below act only when true: apply has no
    // branch for false. A tutorial override of false thus cancels an inherited true but does not
    // hide a part that is already showing.
    v.boolean("windowUndos", t.windowUndos);
    nested(v, "buttonsTitle", t.buttonsTitle, readLabel);
    v.boolean("tapToContinue", t.tapToContinue);
    v.boolean("closeButton", t.closeButton);
    nested(v, "buttonFB", t.buttonFB, readButton);
    nested(v, "button0", t.button0, readButton);
    nested(v, "button1", t.button1, readButton);
    nested(v, "button2", t.button2, readButton);
    float y = 0;
    if (v.number("y", y)) t.y = y;
    Color c;
    if (v.color("windowColor", c)) t.windowColor = c;
    // The normal variant can still carry its whileTutorial object, which PopupTemplates::read
    // deals with, so the key is named here instead of being read above.
    v.finish({"base", "whileTutorial"});
    return t;
}

// `over`'s members laid over `under`'s (a member of `over` replaces the same member whole),
// leaving out the keys in `skip`.
// The member `key` of an object; _undefined when there is none (no log line, unlike getType).
json member(const json& object, std::string_view key) {
    const int i = object.indexOf(key);
    return i < 0 ? json() : object.value(static_cast<std::size_t>(i));
}

// The merge is one level deep. With a title of text "A" and height 80 below and a title of just
// text "B" on top, the result has text "B" and no height from below.
json overlay(const json& under, const json& over, std::initializer_list<std::string_view> skip) {
    json out = json::_object();
    auto copy = [&](const json& from) {
        for (std::size_t i = 0; i < from.length(); ++i) {
            const std::string_view k = from.key(i);
            bool skipped = false;
            for (std::string_view s : skip) skipped = skipped || s == k;
            if (!skipped) out._set(k, from.value(i));
        }
    };
    // The order gives the precedence: the second copy overwrites what the first one set under the
    // same key.
    copy(under);
    copy(over);
    return out;
}

}  // namespace

// Today's date written out in full ("Tuesday, December 23, 2026"), on the device's calendar.
std::string longDateToday() {
    const std::time_t t = std::chrono::system_clock::to_time_t(Engine::current().clock().utcNow());
    std::tm local{};
    // localtime_r fills the caller's own struct rather than a buffer shared across the process.
    localtime_r(&t, &local);
    // tm_year counts from 1900, so 126 prints as 2026; tm_mday already starts at 1.
    return std::string(kDays[local.tm_wday]) + ", " + kMonths[local.tm_mon] + " " + std::to_string(local.tm_mday) + ", " +
           std::to_string(local.tm_year + 1900);
}

// The long date with everything up to and including its first comma taken away.
std::string afterFirstComma(const std::string& longDate) {
    const std::size_t comma = longDate.find(',');
    // The space after the comma stays in the result; expand removes it. Text without a comma comes
    // back whole.
    return comma == std::string::npos ? longDate : longDate.substr(comma + 1);
}

// Reads the whole set in one go, both variants of every type, so a mistake in a tutorial override
// shows up at loading and not when the dialog first opens.
std::shared_ptr<const PopupTemplates> PopupTemplates::read(const json& templates) {
    const LayoutContext& where = LayoutContext::current();
    LayoutContext at = where;
    // Extends the error path: an empty component becomes "templates", "popup" becomes
    // "popup.templates".
    at.component += (at.component.empty() ? "" : ".") + std::string("templates");
    if (templates.type() != jsonType::_object) at.fail(std::string("expected an object, got ") + jsonTypeName(templates.type()));
    // Unknown names are looked for first, so a misspelt template is reported under the name it was
    // written with and not as a missing type.
    for (std::size_t i = 0; i < templates.length(); ++i) {
        bool known = false;
        for (int k = 0; k < kPopupTypeCount; ++k) known = known || popupTypeName(static_cast<PopupType>(k)) == templates.key(i);
        if (!known) at.fail("unknown template \"" + std::string(templates.key(i)) + "\"");
    }
    auto out = std::make_shared<PopupTemplates>();
    for (int k = 0; k < kPopupTypeCount; ++k) {
        const std::string_view name = popupTypeName(static_cast<PopupType>(k));
        LayoutContext here = at;
        here.component += "." + std::string(name);
        const json own = member(templates, name);
        // Even a type that takes everything from another template needs an object of its own,
        // holding at least "base".
        if (own.type() != jsonType::_object) here.fail("missing (every dialog type needs a template object)");
        json merged = own;
        if (own.has("base")) {
            const json b = member(own, "base");
            // The base is another entry of the same set. A value that is not a string, or a name
            // with no entry, ends up as a non-object and fails on the next line.
            const json base = b.type() == jsonType::_string ? member(templates, b.string_value()) : json();
            if (base.type() != jsonType::_object) here.fail("base: not the name of a template");
            // Only one level of inheritance is allowed, which also rules out cycles: a template
            // that names itself has a "base" and is caught here.
            if (base.has("base")) here.fail("base: \"" + b.string_value() + "\" has a base of its own");
            // The type's own members win over the base's. A whileTutorial object in the base is
            // inherited too, unless the type brings its own, which then replaces it whole.
            merged = overlay(base, own, {"base"});
        }
        out->normal_[static_cast<std::size_t>(k)] = readTemplate(merged, here);
        // Without overrides the tutorial variant is the same as the normal one, so get needs no
        // fallback.
        json tutorial = merged;
        if (merged.has("whileTutorial")) {
            const json w = member(merged, "whileTutorial");
            LayoutContext inTutorial = here;
            inTutorial.component += ".whileTutorial";
            if (w.type() != jsonType::_object) inTutorial.fail("expected an object");
            // The overrides go over the merged template, so they also beat the base. Skipping both
            // keys keeps the overrides from nesting another set or naming a base.
            tutorial = overlay(merged, w, {"base", "whileTutorial"});
        }
        out->tutorial_[static_cast<std::size_t>(k)] = readTemplate(tutorial, here);
    }
    return out;
}

const PopupTemplate& PopupTemplates::get(PopupType type, bool tutorial) const {
    // The enum value is the slot that read filled. The returned reference points into this object
    // and is good only while it lives.
    const auto i = static_cast<std::size_t>(type);
    return tutorial ? tutorial_.at(i) : normal_.at(i);
}

// Needs the window's content and windowTrans to be set already; the header, the Facebook button,
// the close button, the undo area and the window picture may be absent and are then skipped.
void PopupTemplate::apply(PopupWindow& w) const {
    PopupContent& c = *w.popupContent;
    if (panel) w.windowTrans->setSize(*panel);
    if (title) {
        if (title->color && title->shadowColor) w.SetTitle(expand(title->text), *title->color, *title->shadowColor, title->height);
        else w.SetTitle(expand(title->text), title->height);
    }
    if (header && w.popupIcon) w.popupIcon->SetIcon(header->icon, header->height);
    if (frame) w.SetFrame(frame->sprite, frame->height);
    if (contentTitle) {
        const std::string text = expand(contentTitle->text);
        // Whichever setter runs returns the label it filled, so the height, font size and shadow
        // offset below go to the same label.
        LabelControl* label = nullptr;
        if (contentTitle->color && contentTitle->shadowColor)
            label = contentTitle->separator ? &c.SetTitleWithSeparator(text, *contentTitle->color, *contentTitle->shadowColor)
                                            : &c.SetTitle(text, *contentTitle->color, *contentTitle->shadowColor);
        else if (contentTitle->color)
            label = contentTitle->separator ? &c.SetTitleWithSeparator(text, *contentTitle->color) : &c.SetTitle(text, *contentTitle->color);
        else
            label = &c.SetTitle(text);
        if (contentTitle->height) label->SetContentHeight(*contentTitle->height);
        if (contentTitle->fontSize) label->FontSize(*contentTitle->fontSize);
        if (contentTitle->shadowOffset)
            if (auto* s = label->shadow()) s->offset = *contentTitle->shadowOffset;
    }
    if (message) {
        const std::string text = expand(message->text);
        if (message->color && message->shadowColor) c.SetMessage(text, *message->color, *message->shadowColor);
        else if (message->color) c.SetMessage(text, *message->color);
        else c.SetMessage(text);
    }
    if (image) {
        c.SetImage(image->sprite, image->overlay);
        // A fill of 0 still counts as given. It follows SetImage, which names the overlay picture.
        if (image->fill) c.SetFillAmount(*image->fill);
    }
    if (inputFields) {
        for (std::size_t i = 0; i < inputFields->fields.size(); ++i)
            c.SetInputField(static_cast<int>(i), expand(inputFields->fields[i].placeholder), inputFields->fields[i].contentType);
        // The count comes from the list, so an empty list hides the fields, just as
        // HideInputFields does with 0.
        c.ShowInputFields(static_cast<int>(inputFields->fields.size()), inputFields->height);
    }
    if (contentButtons) {
        for (std::size_t i = 0; i < contentButtons->buttons.size(); ++i)
            c.SetButton(static_cast<int>(i), expand(contentButtons->buttons[i].text), contentButtons->buttons[i].color);
        // Buttons follow the same pattern: fill the slots from 0 upwards, then show that many.
        c.ShowButtons(static_cast<int>(contentButtons->buttons.size()), contentButtons->height);
    }
    if (challenge) {
        // The mode and block count are set before the numbers and profiles that go into the area.
        c.SetChallengeMode(challenge->mode, challenge->count);
        if (challenge->undos) c.SetChallengeUndos(*challenge->undos);
        // A template describes one challenger at most, and it goes into block 0.
        if (const auto& p = challenge->challenger) c.SetChallenger(0, p->name, p->undos, p->rounds, p->picture);
        if (const auto& p = challenge->player) c.SetPlayer(p->name, p->undos, p->rounds, p->picture);
    }
    if (windowUndos && w.challengeUndos) w.challengeUndos->setActive(true);
    if (buttonsTitle) w.SetButtonsTitle(expand(buttonsTitle->text), buttonsTitle->height);
    if (tapToContinue) c.SetActiveTapToContinue(true);
    if (closeButton && w.closeButton) w.closeButton->SetActive(true);
    if (buttonFB) {
        w.SetButtonFB(expand(buttonFB->text));
        // SetButtonFB takes only a text, so the colour is set on the button itself; the three
        // numbered buttons take both at once.
        if (w.buttonFB) w.buttonFB->setColor(buttonFB->color);
    }
    if (button0) w.SetButton0(expand(button0->text), button0->color);
    if (button1) w.SetButton1(expand(button1->text), button1->color);
    if (button2) w.SetButton2(expand(button2->text), button2->color);
    // Without a place of its own the panel stays where it is (the caller moves it).
    w.targetPosY = y ? *y : w.windowTrans->transform().anchoredPosition.y;
    if (windowColor && w.window) w.window->color = *windowColor;
}

// Makes the dialog colours known to the layout reader under the names of their constants. The
// names are plain strings, so renaming a constant does not change what a layout has to write.
void AddDialogLayoutColors() {
    using namespace popup_colors;
    const std::pair<const char*, Color> palette[] = {
        {"WINDOWCOLOR_CYAN", WINDOWCOLOR_CYAN},     {"WINDOWCOLOR_GREEN", WINDOWCOLOR_GREEN},
        {"BUTTONCOLOR_GREEN", BUTTONCOLOR_GREEN},   {"BUTTONCOLOR_CYAN", BUTTONCOLOR_CYAN},
        {"BUTTONCOLOR_ORANGE", BUTTONCOLOR_ORANGE}, {"LABELCOLOR_TITLE", LABELCOLOR_TITLE},
        {"LABELCOLOR_SCORE", LABELCOLOR_SCORE},     {"LABELCOLOR_SCORESHADOW", LABELCOLOR_SCORESHADOW},
        {"LABELCOLOR_BLACK", LABELCOLOR_BLACK},     {"LABELCOLOR_CYAN", LABELCOLOR_CYAN},
        {"LABELCOLOR_GREEN", LABELCOLOR_GREEN},
    };
    for (const auto& [name, color] : palette) scene::addLayoutColor(name, color);
}

}  // namespace zorvex
