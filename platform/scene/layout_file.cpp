/*
 * Turns JSON layout files into trees of nodes with components, and keeps loaded prefabs as
 * templates. Parsed text goes to readLayoutNode, which walks the nodes recursively and has the
 * component registry build what each one lists. Built-in readers take values through LayoutValues,
 * which remembers the keys asked for so that leftovers can be rejected. Errors travel as
 * SceneError, worded by a LayoutContext, up to the loading functions, which log them. A node that
 * names a prefab goes back through Resources::load, so parsing can nest; the registry, prefab
 * cache, nesting depth and current configure context are shared state.
 */
#include "platform/scene/layout_file.h"

#include "platform/log.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/tween.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

namespace zorvex::scene {

// Builds the message from the outside in, skipping parts that are unset, and throws, so a call
// does not return. A bad font size can read: assets/layouts/shop.json: node 'Shop/Title':
// Text.fontSize: must be above 0.
void LayoutContext::fail(const std::string& what) const {
    std::string message = file.empty() ? std::string("layout") : file;
    if (!nodePath.empty()) message += ": node '" + nodePath + "'";
    message += ": ";
    if (!component.empty()) message += component + ".";
    message += what;
    throw SceneError(message);
}

namespace {
// Points at the context of the behaviour now in configure(), and is null otherwise. The context
// belongs to the caller of create().
const LayoutContext* gConfiguring = nullptr;
}  // namespace

// Lets code inside configure() name the file and node in its errors without being handed a
// context. Elsewhere it returns a shared empty context. A reference taken during configure() must
// not be kept after it returns.
const LayoutContext& LayoutContext::current() {
    static const LayoutContext none;
    return gConfiguring ? *gConfiguring : none;
}

namespace {

const char* kindName(const json& v) { return jsonTypeName(v.type()); }

// Function-local, so the map exists by the first call even if a colour is added during static
// initialisation.
std::map<std::string, Color, std::less<>>& colorNames() {
    static std::map<std::string, Color, std::less<>> names;
    return names;
}

}  // namespace

// Adding a name again replaces its colour. Names are resolved while a layout is read, so a colour
// has to be added before the files that use it are parsed.
void addLayoutColor(std::string name, Color color) { colorNames()[std::move(name)] = color; }

LayoutValues::LayoutValues(const json& object, const LayoutContext& where) : obj_(object), where_(where) {}

bool LayoutValues::has(std::string_view key) const { return obj_.indexOf(key) >= 0; }

// Marks the key as used, which finish() relies on; has() does not mark it. An absent key gives a
// default json value, so callers that must tell the difference ask has() first.
json LayoutValues::get(std::string_view key) {
    used_.insert(std::string(key));
    const int i = obj_.indexOf(key);
    return i < 0 ? json() : obj_.value(static_cast<std::size_t>(i));
}

void LayoutValues::fail(std::string_view key, const std::string& what) const { where_.fail(std::string(key) + ": " + what); }

// Sets the pattern for the typed getters: an absent key returns false and leaves out untouched, so
// the caller's default survives, while a value of the wrong type throws instead of being
// converted.
bool LayoutValues::number(std::string_view key, float& out) {
    if (!has(key)) return false;
    json v = get(key);
    if (v.type() != jsonType::_number) fail(key, std::string("expected a number, got ") + kindName(v));
    out = static_cast<float>(v.number_value());
    return true;
}

// Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2. Reading into a local keeps out
// untouched when the key is absent.
bool LayoutValues::integer(std::string_view key, int& out) {
    float f = 0;
    if (!number(key, f)) return false;
    out = static_cast<int>(f);
    return true;
}

bool LayoutValues::boolean(std::string_view key, bool& out) {
    if (!has(key)) return false;
    json v = get(key);
    if (v.type() != jsonType::_boolean) fail(key, std::string("expected true or false, got ") + kindName(v));
    out = v.boolean_value();
    return true;
}

bool LayoutValues::string(std::string_view key, std::string& out) {
    if (!has(key)) return false;
    json v = get(key);
    if (v.type() != jsonType::_string) fail(key, std::string("expected a string, got ") + kindName(v));
    out = v.string_value();
    return true;
}

bool LayoutValues::vec2(std::string_view key, Vec2& out) {
    if (!has(key)) return false;
    json v = get(key);
    // The length is tested before the elements are read, so a short array ends in the message
    // below rather than in a read past its end.
    if (v.type() != jsonType::_array || v.length() != 2 || v.value(0).type() != jsonType::_number ||
        v.value(1).type() != jsonType::_number)
        fail(key, "expected [x, y], got " + v.stringify());
    out = {static_cast<float>(v.value(0).number_value()), static_cast<float>(v.value(1).number_value())};
    return true;
}

bool LayoutValues::color(std::string_view key, Color& out) {
    if (!has(key)) return false;
    json v = get(key);
    if (v.type() == jsonType::_string) {
        // Registered names are tried before parseColor, so a name added through addLayoutColor
        // wins over whatever parseColor would make of the same string.
        if (auto it = colorNames().find(v.string_value()); it != colorNames().end()) {
            out = it->second;
            return true;
        }
        if (!parseColor(v.string_value(), out)) fail(key, "not a colour: \"" + v.string_value() + "\"");
        return true;
    }
    if (v.type() == jsonType::_array && (v.length() == 3 || v.length() == 4)) {
        // Alpha starts at 1, which is not above 1, so a missing alpha cannot switch the array to
        // the 0..255 scale.
        float c[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < v.length(); ++i) {
            if (v.value(i).type() != jsonType::_number) fail(key, "colour channels must be numbers");
            c[i] = static_cast<float>(v.value(i).number_value());
        }
        // 0..1 channels, or 0..255 when any exceeds 1.
        const bool bytes = c[0] > 1 || c[1] > 1 || c[2] > 1 || c[3] > 1;
        // One scale serves the whole array: [255, 128, 0] becomes about (1, 0.5, 0), while [1,
        // 0.5, 0] stays as it is. Alpha is scaled along with the rest, so [255, 0, 0, 1] has an
        // alpha of 1/255 and is nearly invisible. A missing alpha becomes 1 without scaling.
        const float k = bytes ? 1 / 255.f : 1.f;
        out = {c[0] * k, c[1] * k, c[2] * k, v.length() == 4 ? c[3] * k : 1.f};
        return true;
    }
    fail(key, "expected \"#RRGGBB[AA]\", a colour name or [r, g, b(, a)], got " + v.stringify());
}

bool LayoutValues::alignment(std::string_view key, Alignment& out) {
    std::string s;
    if (!string(key, s)) return false;
    if (!parseAlignment(s, out)) fail(key, "unknown alignment \"" + s + "\"");
    return true;
}

// Works on a copy, so the outer context is unchanged. Inside "Text", the key "outline" gives
// "Text.outline", and errors in the nested object then say where they are.
LayoutContext LayoutValues::inner(std::string_view key) const {
    LayoutContext at = where_;
    at.component += (at.component.empty() ? "" : ".") + std::string(key);
    return at;
}

// Marks just the outer key as used. The nested object's keys need a LayoutValues of their own,
// with its own finish(), to be checked.
bool LayoutValues::object(std::string_view key, json& out) {
    if (!has(key)) return false;
    out = get(key);
    if (out.type() != jsonType::_object) fail(key, std::string("expected an object, got ") + kindName(out));
    return true;
}

bool LayoutValues::array(std::string_view key, json& out) {
    if (!has(key)) return false;
    out = get(key);
    if (out.type() != jsonType::_array) fail(key, std::string("expected an array, got ") + kindName(out));
    return true;
}

// Has to run after the last getter, because a key not yet asked for counts as unknown. That is how
// a misspelt "fontsize" gets reported rather than silently skipped. The ignored keys are those
// that other functions read.
void LayoutValues::finish(std::initializer_list<std::string_view> ignored) const {
    for (std::size_t i = 0; i < obj_.length(); ++i) {
        const std::string_view k = obj_.key(i);
        bool skip = used_.count(std::string(k)) > 0;
        for (std::string_view ig : ignored) skip = skip || ig == k;
        if (!skip) where_.fail("unknown property '" + std::string(k) + "'");
    }
}

namespace {

using Values = LayoutValues;

void readGraphic(Graphic& g, Values& v) {
    v.color("color", g.color);
    v.boolean("raycastTarget", g.raycastTarget);
}

void readSelectable(Selectable& s, Values& v) { v.boolean("interactable", s.interactable); }

void readImage(Component& c, const json& obj, const LayoutContext& where) {
    auto& img = static_cast<Image&>(c);
    Values v(obj, where);
    readGraphic(img, v);
    v.string("sprite", img.sprite);
    v.choice("imageType", img.type, {{"Simple", Image::Type::Simple}, {"Sliced", Image::Type::Sliced}, {"Filled", Image::Type::Filled}});
    v.choice("fillMethod", img.fillMethod,
             {{"Horizontal", Image::FillMethod::Horizontal}, {"Vertical", Image::FillMethod::Vertical}, {"Radial360", Image::FillMethod::Radial360}});
    v.integer("fillOrigin", img.fillOrigin);
    // The value is stored before the range test. On failure the exception makes create() destroy
    // the half-read component, so the bad value goes no further.
    if (v.number("fillAmount", img.fillAmount) && (img.fillAmount < 0 || img.fillAmount > 1)) v.fail("fillAmount", "must be between 0 and 1");
    v.boolean("preserveAspect", img.preserveAspect);
    v.number("cornerRadius", img.cornerRadius);
    // readLayoutNode reads "type" and create() reads "enabled" after this reader returns, so both
    // must be excused here or a valid component would be rejected.
    v.finish({"type", "enabled"});
}

// Text, size and style go through the setters, which also drop the cached layout. Outline and
// shadow are plain fields that the layout does not depend on, so they are written directly.
void readText(Component& c, const json& obj, const LayoutContext& where) {
    auto& t = static_cast<Text&>(c);
    Values v(obj, where);
    readGraphic(t, v);
    std::string s;
    if (v.string("text", s)) t.setText(s);
    float f = 0;
    if (v.number("fontSize", f)) {
        if (f <= 0) v.fail("fontSize", "must be above 0");
        t.setFontSize(f);
    }
    Alignment a;
    if (v.alignment("alignment", a)) t.setAlignment(a);
    // One variable serves four flags: each setter runs just when its key was present and has
    // overwritten b, so no value leaks from one flag to the next.
    bool b = false;
    if (v.boolean("bold", b)) t.setBold(b);
    if (v.boolean("italic", b)) t.setItalic(b);
    if (v.boolean("richText", b)) t.setRichText(b);
    if (v.boolean("wrap", b)) t.setWrap(b);
    if (v.number("lineSpacing", f)) t.setLineSpacing(f);
    bool autoSize = false;
    float minSize = 16;
    // Read before autoSize because setAutoSize takes both. The minimum is passed on when the
    // layout has an autoSize key, and is 16 if none is given.
    v.number("minFontSize", minSize);
    if (v.boolean("autoSize", autoSize)) t.setAutoSize(autoSize, minSize);
    if (v.has("outline")) {
        json o = v.get("outline");
        // The short form switches the outline on or off and leaves its colour and width alone.
        if (o.type() == jsonType::_boolean) {
            t.outline.enabled = o.boolean_value();
        } else if (o.type() == jsonType::_object) {
            LayoutContext inner = where;
            inner.component += ".outline";
            Values ov(o, inner);
            // Giving an object implies that the outline is wanted, so it starts enabled;
            // "enabled": false in the object can still turn it off while its colour and width are
            // kept.
            t.outline.enabled = true;
            ov.boolean("enabled", t.outline.enabled);
            ov.color("color", t.outline.color);
            ov.number("width", t.outline.width);
            ov.finish();
        } else {
            v.fail("outline", std::string("expected true/false or {color, width}, got ") + kindName(o));
        }
    }
    if (v.has("shadow")) {
        json o = v.get("shadow");
        if (o.type() == jsonType::_boolean) {
            t.shadow.enabled = o.boolean_value();
        } else if (o.type() == jsonType::_object) {
            LayoutContext inner = where;
            inner.component += ".shadow";
            Values ov(o, inner);
            // Same rule as for the outline: {"offset": [2, -2]} alone turns the shadow on, in its
            // default half-transparent black.
            t.shadow.enabled = true;
            ov.boolean("enabled", t.shadow.enabled);
            ov.color("color", t.shadow.color);
            ov.vec2("offset", t.shadow.offset);
            ov.finish();
        } else {
            v.fail("shadow", std::string("expected true/false or {color, offset}, got ") + kindName(o));
        }
    }
    v.finish({"type", "enabled"});
}

void readButton(Component& c, const json& obj, const LayoutContext& where) {
    auto& b = static_cast<Button&>(c);
    Values v(obj, where);
    readSelectable(b, v);
    v.number("pressScale", b.pressScale);
    v.finish({"type", "enabled"});
}

void readToggle(Component& c, const json& obj, const LayoutContext& where) {
    auto& t = static_cast<Toggle&>(c);
    Values v(obj, where);
    readSelectable(t, v);
    bool on = false;
    // The toggle has no node yet, so showState() does nothing here and the checkmark is set later
    // by onEnable. The quiet setter also keeps loading from raising onValueChanged.
    if (v.boolean("isOn", on)) t.setIsOnWithoutNotify(on);
    v.finish({"type", "enabled"});
}

void readInputField(Component& c, const json& obj, const LayoutContext& where) {
    auto& f = static_cast<InputField&>(c);
    Values v(obj, where);
    readSelectable(f, v);
    std::string s;
    if (v.string("contentType", s)) {
        InputField::ContentType t;
        // t has no initial value, so a failed parse must throw before t is used.
        if (!InputField::parseContentType(s, t)) v.fail("contentType", "unknown content type \"" + s + "\"");
        f.setContentType(t);
    }
    int limit = 0;
    if (v.integer("characterLimit", limit)) {
        if (limit < 0) v.fail("characterLimit", "must be 0 (no limit) or more");
        f.setCharacterLimit(limit);
    }
    if (v.string("placeholder", s)) f.setPlaceholder(s);
    if (v.string("text", s)) f.setTextWithoutNotify(s);
    v.finish({"type", "enabled"});
}

void readScrollRect(Component& c, const json& obj, const LayoutContext& where) {
    auto& s = static_cast<ScrollRect&>(c);
    Values v(obj, where);
    v.boolean("horizontal", s.horizontal);
    v.boolean("vertical", s.vertical);
    v.boolean("inertia", s.inertia);
    v.number("decelerationRate", s.decelerationRate);
    v.string("content", s.contentPath);
    v.string("viewport", s.viewportPath);
    v.finish({"type", "enabled"});
}

void readCanvasGroup(Component& c, const json& obj, const LayoutContext& where) {
    auto& g = static_cast<CanvasGroup&>(c);
    Values v(obj, where);
    if (v.number("alpha", g.alpha) && (g.alpha < 0 || g.alpha > 1)) v.fail("alpha", "must be between 0 and 1");
    v.boolean("interactable", g.interactable);
    v.boolean("blocksRaycasts", g.blocksRaycasts);
    v.boolean("ignoreParentGroups", g.ignoreParentGroups);
    v.finish({"type", "enabled"});
}

void readCanvas(Component& c, const json& obj, const LayoutContext& where) {
    auto& cv = static_cast<Canvas&>(c);
    Values v(obj, where);
    v.boolean("overrideSorting", cv.overrideSorting);
    v.integer("sortingOrder", cv.sortingOrder);
    v.boolean("screenSpace", cv.screenSpace);
    float vp[4] = {0, 0, 1, 1};
    if (v.has("viewport")) {
        json a = v.get("viewport");
        // The length check lets the loop below read four elements. The viewport is assigned after
        // all four have proved to be numbers.
        if (a.type() != jsonType::_array || a.length() != 4) v.fail("viewport", "expected [x, y, width, height] as screen fractions");
        for (std::size_t i = 0; i < 4; ++i) {
            if (a.value(i).type() != jsonType::_number) v.fail("viewport", "expected numbers");
            vp[i] = static_cast<float>(a.value(i).number_value());
        }
        cv.viewport = Rect{vp[0], vp[1], vp[2], vp[3]};
    }
    v.finish({"type", "enabled"});
}

// For component types without properties, such as Mask. It still rejects unknown keys, so a
// property put on the wrong component is reported.
void readNothing(Component&, const json& obj, const LayoutContext& where) {
    Values v(obj, where);
    v.finish({"type", "enabled"});
}

void readLayoutElement(Component& c, const json& obj, const LayoutContext& where) {
    auto& e = static_cast<LayoutElement&>(c);
    Values v(obj, where);
    v.boolean("ignoreLayout", e.ignoreLayout);
    v.number("minWidth", e.minWidth);
    v.number("minHeight", e.minHeight);
    v.number("preferredWidth", e.preferredWidth);
    v.number("preferredHeight", e.preferredHeight);
    v.number("flexibleWidth", e.flexibleWidth);
    v.number("flexibleHeight", e.flexibleHeight);
    v.finish({"type", "enabled"});
}

void readLayoutGroup(Component& c, const json& obj, const LayoutContext& where) {
    // LayoutGroup is a separate base beside the component one, so getting from Component to it
    // takes a run-time cross-cast; a static_cast would not compile. One reader can thus serve both
    // the horizontal and the vertical group.
    LayoutGroup& g = *dynamic_cast<LayoutGroup*>(&c);
    Values v(obj, where);
    if (v.has("padding")) {
        json p = v.get("padding");
        // A single number pads all four sides: 8 gives {8, 8, 8, 8}. The array form is ordered
        // left, right, top, bottom.
        if (p.type() == jsonType::_number) {
            const float x = static_cast<float>(p.number_value());
            g.padding = {x, x, x, x};
        } else if (p.type() == jsonType::_array && p.length() == 4) {
            float x[4];
            for (std::size_t i = 0; i < 4; ++i) {
                if (p.value(i).type() != jsonType::_number) v.fail("padding", "expected numbers");
                x[i] = static_cast<float>(p.value(i).number_value());
            }
            g.padding = {x[0], x[1], x[2], x[3]};
        } else {
            v.fail("padding", "expected a number or [left, right, top, bottom], got " + p.stringify());
        }
    }
    v.number("spacing", g.spacing);
    v.alignment("childAlignment", g.childAlignment);
    v.boolean("childControlWidth", g.childControlWidth);
    v.boolean("childControlHeight", g.childControlHeight);
    v.boolean("childForceExpandWidth", g.childForceExpandWidth);
    v.boolean("childForceExpandHeight", g.childForceExpandHeight);
    v.boolean("reverseArrangement", g.reverseArrangement);
    v.finish({"type", "enabled"});
}

void readFitter(Component& c, const json& obj, const LayoutContext& where) {
    auto& f = static_cast<ContentSizeFitter&>(c);
    Values v(obj, where);
    using F = ContentSizeFitter::Fit;
    v.choice("horizontalFit", f.horizontalFit, {{"Unconstrained", F::Unconstrained}, {"MinSize", F::MinSize}, {"PreferredSize", F::PreferredSize}});
    v.choice("verticalFit", f.verticalFit, {{"Unconstrained", F::Unconstrained}, {"MinSize", F::MinSize}, {"PreferredSize", F::PreferredSize}});
    v.finish({"type", "enabled"});
}

void readTween(Component& c, const json& obj, const LayoutContext& where) {
    auto& t = static_cast<Tween&>(c);
    Values v(obj, where);
    v.choice("property", t.property, {{"Scale", Tween::Property::Scale}, {"Alpha", Tween::Property::Alpha}, {"Position", Tween::Property::Position}});
    v.vec2("from", t.from);
    v.vec2("to", t.to);
    v.number("duration", t.duration);
    v.number("delay", t.delay);
    v.choice("ease", t.ease, {{"Linear", Tween::Ease::Linear}, {"OutQuad", Tween::Ease::OutQuad}, {"InOutQuad", Tween::Ease::InOutQuad}, {"OutBack", Tween::Ease::OutBack}});
    v.choice("loop", t.loop, {{"Once", Tween::Loop::Once}, {"Repeat", Tween::Loop::Repeat}, {"PingPong", Tween::Loop::PingPong}});
    v.boolean("playOnEnable", t.playOnEnable);
    v.boolean("ambient", t.ambient);
    // Tested even when the key is absent; a duration of zero passes.
    if (t.duration < 0) v.fail("duration", "must not be negative");
    v.finish({"type", "enabled"});
}

// What the registry keeps for a type name: how to make the component, how to fill it from JSON,
// and which children it binds. Behaviours fill themselves in configure(), so create() does not
// call the reader for them.
struct Entry {
    ComponentRegistry::Factory factory;
    ComponentRegistry::Reader reader;
    std::vector<BoundChild> bound;
};

// Built on first use with the built-in types already in it, so add() works during static
// initialisation and can replace a built-in. The transparent std::less<> lets find() take a
// string_view without making a string.
std::map<std::string, Entry, std::less<>>& registry() {
    static std::map<std::string, Entry, std::less<>> r = [] {
        std::map<std::string, Entry, std::less<>> m;
        auto builtin = [&m](std::string_view name, ComponentRegistry::Factory f, ComponentRegistry::Reader rd) {
            m[std::string(name)] = Entry{std::move(f), std::move(rd), {}};
        };
        builtin(Image::kTypeName, [] { return std::make_unique<Image>(); }, readImage);
        builtin(Text::kTypeName, [] { return std::make_unique<Text>(); }, readText);
        builtin(Button::kTypeName, [] { return std::make_unique<Button>(); }, readButton);
        builtin(Toggle::kTypeName, [] { return std::make_unique<Toggle>(); }, readToggle);
        builtin(InputField::kTypeName, [] { return std::make_unique<InputField>(); }, readInputField);
        builtin(ScrollRect::kTypeName, [] { return std::make_unique<ScrollRect>(); }, readScrollRect);
        builtin(CanvasGroup::kTypeName, [] { return std::make_unique<CanvasGroup>(); }, readCanvasGroup);
        builtin(Canvas::kTypeName, [] { return std::make_unique<Canvas>(); }, readCanvas);
        builtin(Mask::kTypeName, [] { return std::make_unique<Mask>(); }, readNothing);
        builtin(LayoutElement::kTypeName, [] { return std::make_unique<LayoutElement>(); }, readLayoutElement);
        builtin(HorizontalLayoutGroup::kTypeName, [] { return std::make_unique<HorizontalLayoutGroup>(); }, readLayoutGroup);
        builtin(VerticalLayoutGroup::kTypeName, [] { return std::make_unique<VerticalLayoutGroup>(); }, readLayoutGroup);
        builtin(ContentSizeFitter::kTypeName, [] { return std::make_unique<ContentSizeFitter>(); }, readFitter);
        builtin(Tween::kTypeName, [] { return std::make_unique<Tween>(); }, readTween);
        return m;
    }();
    return r;
}

// Anchor corners as fractions of the parent, with y = 1 at the top. Where min and max agree on an
// axis the node is pinned to a point; where they differ it spans that axis.
struct RectPreset {
    std::string_view name;
    Vec2 min, max;
};
constexpr RectPreset kPresets[] = {
    {"center", {0.5f, 0.5f}, {0.5f, 0.5f}},   {"top", {0.5f, 1}, {0.5f, 1}},          {"bottom", {0.5f, 0}, {0.5f, 0}},
    {"left", {0, 0.5f}, {0, 0.5f}},           {"right", {1, 0.5f}, {1, 0.5f}},        {"top-left", {0, 1}, {0, 1}},
    {"top-right", {1, 1}, {1, 1}},            {"bottom-left", {0, 0}, {0, 0}},        {"bottom-right", {1, 0}, {1, 0}},
    {"stretch", {0, 0}, {1, 1}},              {"stretch-top", {0, 1}, {1, 1}},        {"stretch-bottom", {0, 0}, {1, 0}},
    {"stretch-middle", {0, 0.5f}, {1, 0.5f}}, {"stretch-left", {0, 0}, {0, 1}},       {"stretch-right", {1, 0}, {1, 1}},
    {"stretch-center", {0.5f, 0}, {0.5f, 1}},
};

// Changes just what the object mentions, so on a node cloned from a prefab the other transform
// values stay. The context's component part becomes "rect", which makes errors read like
// "rect.size: expected [x, y]".
void readRect(const json& obj, RectTransform& t, const LayoutContext& where) {
    LayoutContext inner = where;
    inner.component = "rect";
    if (obj.type() != jsonType::_object) inner.fail(std::string("expected an object, got ") + kindName(obj));
    Values v(obj, inner);
    std::string preset;
    if (v.string("anchor", preset)) {
        bool found = false;
        for (const RectPreset& p : kPresets)
            if (p.name == preset) {
                t.anchorMin = p.min;
                t.anchorMax = p.max;
                found = true;
            }
        if (!found) v.fail("anchor", "unknown anchor preset \"" + preset + "\"");
        // A stretched preset fills its span unless a size says otherwise.
        if (t.anchorMin.x != t.anchorMax.x) t.sizeDelta.x = 0;
        // "stretch-top" runs from (0, 1) to (1, 1): the anchors differ in x alone, so the width
        // offset is cleared and the height is kept.
        if (t.anchorMin.y != t.anchorMax.y) t.sizeDelta.y = 0;
    }
    // Explicit values are read after the preset so that they override it: "stretch" with "size":
    // [-40, 0] first clears sizeDelta and then sets it to (-40, 0).
    v.vec2("anchorMin", t.anchorMin);
    v.vec2("anchorMax", t.anchorMax);
    v.vec2("pivot", t.pivot);
    v.vec2("pos", t.anchoredPosition);
    v.vec2("size", t.sizeDelta);
    v.vec2("scale", t.localScale);
    v.finish();
}

// Counts the parsePrefab calls in progress. It limits nesting in readLayoutNode and tells
// Resources::load whether a prefab is being read on behalf of another, so each increment must be
// undone on the error path too.
int gPrefabDepth = 0;

}  // namespace

// Registering a name again replaces the whole entry, including its bound children. Components
// already created are not affected.
void ComponentRegistry::add(std::string typeName, Factory factory, Reader reader, std::vector<BoundChild> bound) {
    registry()[std::move(typeName)] = Entry{std::move(factory), std::move(reader), std::move(bound)};
}

// An unknown type gives a shared empty list, so callers can loop over the result without a check.
// The reference points into the registry and is good until that entry is replaced.
const std::vector<BoundChild>& ComponentRegistry::boundChildren(std::string_view typeName) {
    static const std::vector<BoundChild> none;
    auto it = registry().find(typeName);
    return it == registry().end() ? none : it->second.bound;
}

bool ComponentRegistry::has(std::string_view typeName) { return registry().count(typeName) > 0; }

std::vector<std::string> ComponentRegistry::names() {
    std::vector<std::string> out;
    // The map is ordered, so the names come out sorted.
    for (const auto& [name, e] : registry()) out.push_back(name);
    return out;
}

// Returns null for an unknown type or a factory that yields nothing, and leaves it to the caller
// to word that error; bad values throw instead. The component is not attached to a node here, so
// readers and configure() run before it has one.
std::unique_ptr<Component> ComponentRegistry::create(std::string_view typeName, const json& values, const LayoutContext& where) {
    auto it = registry().find(typeName);
    if (it == registry().end()) return nullptr;
    std::unique_ptr<Component> c = it->second.factory();
    if (!c) return nullptr;
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
        // The name and values are stored so that clone() can later build the same behaviour again
        // from the registry.
        b->setRegisteredName(std::string(typeName));
        b->setLayoutValues(values);
        // configure() may itself lead to another create(), so the outer context is saved and put
        // back on both the normal and the throwing path. Otherwise current() would go on pointing
        // at a context that is gone.
        const LayoutContext* outer = gConfiguring;
        gConfiguring = &where;
        try {
            b->configure(values);
        } catch (...) {
            gConfiguring = outer;
            throw;
        }
        gConfiguring = outer;
    } else if (it->second.reader) {
        it->second.reader(*c, values, where);
    }
    // Handled here for behaviours and built-ins alike, after their own values, which is why the
    // readers pass over the key.
    if (const int i = values.indexOf("enabled"); i >= 0) {
        json e = values.value(static_cast<std::size_t>(i));
        if (e.type() != jsonType::_boolean) where.fail("enabled: expected true or false");
        c->setEnabled(e.boolean_value());
    }
    return c;
}

// Builds a new instance through the registry from the stored name and props_ instead of copying
// members, so configure() runs again on the copy. A behaviour without a registered name gives
// null.
std::unique_ptr<Component> Behaviour::clone() const {
    if (typeName_.empty() || !ComponentRegistry::has(typeName_)) return nullptr;
    LayoutContext where;
    where.component = typeName_;
    return ComponentRegistry::create(typeName_, props_.type() == jsonType::_undefined ? json::_object() : props_, where);
}

// Builds one node and, by recursion, its subtree. The order is fixed: prefab or empty node, then
// active flag, rect, components, controller and children, so a node's own entries are applied on
// top of its prefab. The shared context follows the walk: nodePath is extended on entry and put
// back before returning, so the next sibling starts from the parent's path.
std::unique_ptr<Node> readLayoutNode(const json& object, LayoutContext& where) {
    const std::string parentPath = where.nodePath;
    if (object.type() != jsonType::_object) where.fail(std::string("a node must be an object, got ") + kindName(object));
    std::string name = "Node";
    if (object.has("name")) {
        json n = object.value(static_cast<std::size_t>(object.indexOf("name")));
        if (n.type() != jsonType::_string || n.string_value().empty()) where.fail("name: expected a non-empty string");
        name = n.string_value();
        // A slash separates names in node paths, so a name containing one could not be told from
        // two levels.
        if (name.find('/') != std::string::npos) where.fail("name: \"" + name + "\" may not contain '/'");
    }
    where.nodePath = parentPath.empty() ? name : parentPath + "/" + name;
    where.component.clear();
    Values v(object, where);
    // The name was read directly from the object above; this call marks it as used so that
    // finish() accepts it.
    v.get("name");

    std::unique_ptr<Node> node;
    std::string prefab;
    if (v.string("prefab", prefab)) {
        // The depth is 1 while a first prefab is parsed. A prefab that contains itself is not
        // cached until its parse ends, so each level parses it again; at depth 17 this check ends
        // the recursion.
        if (gPrefabDepth > 16) where.fail("prefab: \"" + prefab + "\" nests too deeply (a prefab that contains itself?)");
        const Node* tmpl = Resources::load(prefab);
        if (!tmpl) where.fail("prefab: \"" + prefab + "\" could not be loaded");
        // The template belongs to the prefab cache and is shared by its users, so the node gets
        // its own copy before anything is changed.
        node = cloneTree(*tmpl);
        // Replaces the name of the prefab's root, with "Node" when the layout gives none.
        node->setName(name);
    } else {
        node = std::make_unique<Node>(name);
    }
    bool active = true;
    // Applied just when the key is present, so a prefab node otherwise keeps the state it was
    // cloned with.
    if (v.boolean("active", active)) node->setActive(active);
    if (v.has("rect")) readRect(v.get("rect"), node->transform(), where);

    // Works on a copy of the context, so the component name does not stick to later errors about
    // the node itself. An unknown type is reported against the node, since create() signals it
    // with null.
    auto addComponent = [&](const std::string& type, const json& values) {
        LayoutContext at = where;
        at.component = type;
        std::unique_ptr<Component> c = ComponentRegistry::create(type, values, at);
        if (!c) where.fail("unknown component type \"" + type + "\"");
        node->attachComponent(std::move(c));
    };
    if (v.has("components")) {
        json list = v.get("components");
        if (list.type() != jsonType::_array) where.fail(std::string("components: expected an array, got ") + kindName(list));
        for (std::size_t i = 0; i < list.length(); ++i) {
            json c = list.value(i);
            // The tests run left to right: the index of "type" must be known to be valid before it
            // is cast to an unsigned position.
            if (c.type() != jsonType::_object || c.indexOf("type") < 0 || c.value(static_cast<std::size_t>(c.indexOf("type"))).type() != jsonType::_string)
                where.fail("components[" + std::to_string(i) + "]: expected an object with a \"type\" string");
            addComponent(c.value(static_cast<std::size_t>(c.indexOf("type"))).string_value(), c);
        }
    }
    std::string controller;
    // Shorthand for a component without values. It is attached after the listed components, so
    // they are already on the node when the controller arrives.
    if (v.string("controller", controller)) addComponent(controller, json::_object());
    if (v.has("children")) {
        json list = v.get("children");
        if (list.type() != jsonType::_array) where.fail(std::string("children: expected an array, got ") + kindName(list));
        // Kept apart because the context is shared with the recursive calls; the path is set again
        // before each child so that names do not pile up.
        const std::string self = where.nodePath;
        for (std::size_t i = 0; i < list.length(); ++i) {
            where.nodePath = self;
            node->addChild(readLayoutNode(list.value(i), where));
        }
        where.nodePath = self;
    }
    // Comes last, once the keys above have been asked for; checking earlier would reject a valid
    // "children" or "controller".
    v.finish();
    where.nodePath = parentPath;
    return node;
}

namespace {
// Turns the JSON reader's exception into a SceneError that starts with the file name, so callers
// have one error type to catch.
json parseFile(std::string_view text, const std::string& file) {
    try {
        return json::JSONParse(text);
    } catch (const JsonError& e) {
        // The reader's message quotes the whole text; the first line is what matters here.
        std::string what = e.what();
        const std::size_t at = what.find("At: ");
        // Cuts the message before the quoted text. If that marker is missing, find() gives npos
        // and the whole message is kept. Line breaks then become spaces, which keeps the report on
        // one line.
        std::string brief = what.substr(0, what.find("Text: "));
        for (char& c : brief)
            if (c == '\n') c = ' ';
        (void)at;
        throw SceneError(file + ": not valid JSON: " + brief);
    }
}
}  // namespace

// Accepts an object with "root" as its sole property and returns the tree to the caller, who owns
// it. It does not touch the cache; Resources::load stores the result.
std::unique_ptr<Node> parsePrefab(std::string_view text, const std::string& file) {
    json doc = parseFile(text, file);
    LayoutContext where;
    where.file = file;
    if (doc.type() != jsonType::_object || !doc.has("root")) where.fail("a prefab file is {\"root\": node}");
    for (std::size_t i = 0; i < doc.length(); ++i)
        if (doc.key(i) != "root") where.fail("unknown property '" + std::string(doc.key(i)) + "'");
    // Raised after the checks on the document's shape, so an error there has nothing to undo.
    ++gPrefabDepth;
    try {
        auto node = readLayoutNode(doc.value(static_cast<std::size_t>(doc.indexOf("root"))), where);
        --gPrefabDepth;
        return node;
    } catch (...) {
        // Undone before rethrowing, because Resources::load looks at the depth in its handler to
        // decide whether to log.
        --gPrefabDepth;
        throw;
    }
}

// Leaves the prefab depth alone, so a prefab named directly by a scene counts as the outermost
// one. An empty "roots" array is valid and gives no nodes.
std::vector<std::unique_ptr<Node>> parseSceneLayout(std::string_view text, const std::string& file) {
    json doc = parseFile(text, file);
    LayoutContext where;
    where.file = file;
    if (doc.type() != jsonType::_object || !doc.has("roots")) where.fail("a scene file is {\"roots\": [node, ...]}");
    for (std::size_t i = 0; i < doc.length(); ++i)
        if (doc.key(i) != "roots") where.fail("unknown property '" + std::string(doc.key(i)) + "'");
    json roots = doc.value(static_cast<std::size_t>(doc.indexOf("roots")));
    if (roots.type() != jsonType::_array) where.fail("roots: expected an array");
    std::vector<std::unique_ptr<Node>> out;
    for (std::size_t i = 0; i < roots.length(); ++i) {
        where.nodePath.clear();
        out.push_back(readLayoutNode(roots.value(i), where));
    }
    return out;
}

// Reports failures to the log and returns false instead of throwing SceneError for a bad layout.
// The name has no folder or extension: "shop" is read from layouts/shop.json under the resource
// root.
bool loadLayoutScene(const std::string& name, Scene& scene) {
    if (!Resources::safeName(name)) {
        Log::error("scene name '" + name + "' is not a plain resource name");
        return false;
    }
    const std::string relative = "layouts/" + name + ".json";
    const std::string file = Resources::root() + "/" + relative;
    std::string text;
    if (!Resources::readText(relative, text)) {
        Log::error(file + ": scene file not found");
        return false;
    }
    try {
        // The whole file is parsed before the loop adds its first root, so a layout that fails to
        // parse leaves the scene's roots as they were.
        for (auto& r : parseSceneLayout(text, file)) scene.addRoot(std::move(r));
    } catch (const SceneError& e) {
        Log::error(e.what());
        return false;
    }
    scene.setSource(file);
    return true;
}

// Collects problems as text instead of stopping at the first. Each component's declared children
// are looked up by path from its own node, then the same is done for the nodes below.
std::vector<std::string> checkBoundChildren(const Node& root) {
    std::vector<std::string> problems;
    // A lambda cannot name itself, so it receives itself as a parameter in order to recurse.
    auto visit = [&problems](const Node& n, auto& self) -> void {
        for (const auto& c : n.components()) {
            for (const BoundChild& b : ComponentRegistry::boundChildren(c->typeName())) {
                const Node* child = n.findOptional(b.path);
                const std::string who = "node '" + n.path() + "': " + std::string(c->typeName());
                if (!child) {
                    // An optional child may be absent, but one that exists must still carry the
                    // declared component. An empty component name accepts whatever node is at the
                    // path.
                    if (!b.optional) problems.push_back(who + " binds \"" + std::string(b.path) + "\", which is missing");
                } else if (!b.component.empty() && !child->getComponentByName(b.component)) {
                    problems.push_back(who + " binds \"" + std::string(b.path) + "\" as " + std::string(b.component) + ", which it does not carry");
                }
            }
        }
        for (const auto& k : n.children()) self(*k, self);
    };
    visit(root, visit);
    return problems;
}

// Returns an empty list when no problem was found. Prefabs named inside the files are loaded from
// Resources::root(), not from this folder, so the root has to match for nested prefabs to be
// found.
std::vector<std::string> checkLayoutFiles(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> errors;
    std::error_code ec;
    std::vector<fs::path> files;
    // The error_code forms make an unreadable folder end the loop instead of throwing. Files found
    // before the error are still checked.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".json") files.push_back(it->path());
    if (ec) errors.push_back(folder + ": cannot read the folder");
    // Directory order is unspecified; sorting gives the same report order on each run.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        try {
            // A prefab file holds one "root", a scene file a list of "roots".
            std::vector<std::unique_ptr<Node>> roots;
            if (text.find("\"roots\"") != std::string::npos) roots = parseSceneLayout(text, f.string());
            else roots.push_back(parsePrefab(text, f.string()));
            for (const auto& r : roots)
                for (const std::string& p : checkBoundChildren(*r)) errors.push_back(f.string() + ": " + p);
        } catch (const SceneError& e) {
            // Parsing stops at a file's first error, but the loop moves on, so one bad file does
            // not hide problems in the others.
            errors.emplace_back(e.what());
        }
    }
    return errors;
}

// --- Resources ---

namespace {
// The environment variable is read once, on first use; later changes to it have no effect, while
// setRoot() still replaces the folder. An empty variable counts as unset, and the fallback is
// relative to the working directory.
std::string& rootFolder() {
    static std::string r = [] {
        if (const char* env = std::getenv("ZORVEX_ASSETS"); env && *env) return std::string(env);
        return std::string("assets");
    }();
    return r;
}
// Owns the parsed templates, keyed by resource name. Pointers handed out by load() refer to these
// nodes and end with them.
std::map<std::string, std::unique_ptr<Node>, std::less<>>& prefabCache() {
    static std::map<std::string, std::unique_ptr<Node>, std::less<>> c;
    return c;
}
}  // namespace

void Resources::setRoot(std::string folder) {
    rootFolder() = std::move(folder);
    // Cached templates came from the previous folder. Clearing destroys them, so pointers obtained
    // from load() must not be used after this call.
    clearCache();
}
std::string Resources::root() { return rootFolder(); }
void Resources::clearCache() { prefabCache().clear(); }

// Checks a slash-separated name part by part: "ui/shop" passes, while "/shop", "ui//shop" and
// "ui/../shop" do not. This keeps a name from stepping out of the folder by its spelling.
bool Resources::safeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t slash = name.find('/', start);
        const std::string_view seg = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        // Backslash and colon are not in the accepted set, so Windows separators and drive letters
        // are refused. The cast is needed because isalnum is undefined for negative char values.
        for (char c : seg)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ' ')) return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

// Takes a path relative to the root, extension included, and applies the name check itself, so
// direct callers are covered too. out is written after the file has opened, so it keeps its value
// when false is returned.
bool Resources::readText(std::string_view relativePath, std::string& out) {
    if (!safeName(relativePath)) return false;
    std::ifstream in(root() + "/" + std::string(relativePath), std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// Returns a template that the cache owns: callers clone it and do not delete it. Failures are not
// cached, so a later call tries the file again. Besides returning null, it can throw SceneError
// when called while another prefab is being parsed.
const Node* Resources::load(std::string_view name) {
    if (auto it = prefabCache().find(name); it != prefabCache().end()) return it->second.get();
    if (!safeName(name)) {
        Log::error("resource name '" + std::string(name) + "' is not a plain resource name");
        return nullptr;
    }
    const std::string relative = "layouts/" + std::string(name) + ".json";
    const std::string file = root() + "/" + relative;
    std::string text;
    if (!readText(relative, text)) {
        Log::error(file + ": prefab file not found");
        return nullptr;
    }
    try {
        std::unique_ptr<Node> node = parsePrefab(text, file);
        // The raw pointer is taken before the move. The node itself does not move when its
        // unique_ptr goes into the map, so the pointer stays good.
        const Node* out = node.get();
        prefabCache()[std::string(name)] = std::move(node);
        return out;
    } catch (const SceneError& e) {
        // If prefab A contains a broken B, B's parse has already put the depth back to 1, so the
        // error passes on to A's load, where the depth is 0 and it is logged once. A broken prefab
        // used directly by a scene is logged here, and the null result makes the scene fail as
        // well.
        if (gPrefabDepth > 0) throw;  // a nested prefab: the file that uses it reports it
        Log::error(e.what());
        return nullptr;
    }
}

// Gives null when the prefab cannot be loaded and also when making the copy throws SceneError, so
// callers have one result to test.
Node* Resources::instantiate(std::string_view name, Node* parent) {
    const Node* tmpl = load(name);
    if (!tmpl) return nullptr;
    try {
        return &scene::instantiate(*tmpl, parent);
    } catch (const SceneError&) {
        return nullptr;
    }
}

}  // namespace zorvex::scene
