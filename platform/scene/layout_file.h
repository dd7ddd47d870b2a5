#pragma once
// Layouts as data: scenes (assets/layouts/<name>.json) and prefabs
// (assets/layouts/Prefabs/<name>.json) read with the project's JSON reader.
//
//   scene file:  {"roots": [node, ...]}
//   prefab file: {"root": node}
//   node:        {"name": "Panel", "active": true,
//                 "rect": {"anchor": "stretch" | "anchorMin": [x, y], "anchorMax": [x, y],
//                          "pivot": [x, y], "pos": [x, y], "size": [w, h], "scale": [x, y]},
//                 "components": [{"type": "Image", "sprite": "frame_white", ...}, ...],
//                 "children": [node, ...],
//                 "prefab": "Prefabs/Row"}      (the node is a copy of that prefab, renamed and
//                                                placed by its own name/rect/active)
//
// Anchor presets: center top bottom left right top-left top-right bottom-left bottom-right
// stretch stretch-top stretch-bottom stretch-middle stretch-left stretch-right stretch-center
// (stretched axes start with a size of 0, i.e. the full span). Positions and sizes are
// reference units (1080 x 1920 canvas, y up). Colours: "#RRGGBB[AA]", a name, or [r, g, b(, a)].
//
// Component values (all optional; every component also takes "enabled"):
//   Image        sprite, color, raycastTarget, imageType Simple|Sliced|Filled,
//                fillMethod Horizontal|Vertical|Radial360, fillOrigin, fillAmount,
//                preserveAspect, cornerRadius (a plain rounded box when there is no sprite)
//   Text         text, fontSize, color, alignment UpperLeft..LowerRight, bold, italic, richText,
//                wrap, lineSpacing, autoSize, minFontSize, raycastTarget,
//                outline true|{color, width}, shadow true|{color, offset}
//   Button       interactable, pressScale          Toggle      interactable, isOn
//   InputField   interactable, text, placeholder, characterLimit,
//                contentType Standard|Alphanumeric|Name|EmailAddress|Password|IntegerNumber
//                (children "Text" and "Placeholder" show it)
//   ScrollRect   horizontal, vertical, inertia, decelerationRate, content ("Viewport/Content"),
//                viewport ("Viewport")
//   CanvasGroup  alpha, interactable, blocksRaycasts, ignoreParentGroups
//   Canvas       overrideSorting, sortingOrder         Mask (no values)
//   LayoutElement ignoreLayout, min/preferred/flexible Width/Height
//   HorizontalLayoutGroup, VerticalLayoutGroup  padding (n or [l, r, t, b]), spacing,
//                childAlignment, childControlWidth/Height, childForceExpandWidth/Height,
//                reverseArrangement
//   ContentSizeFitter horizontalFit, verticalFit: Unconstrained|MinSize|PreferredSize
//   Tween        property Scale|Alpha|Position, from, to, duration, delay,
//                ease Linear|OutQuad|InOutQuad|OutBack, loop Once|Repeat|PingPong, playOnEnable
//   a controller any values; they reach its configure(). Their format is the controller's
//                own, documented with it (the dialog window's "templates", for one). A
//                controller reads them with LayoutValues and LayoutContext::current(), the
//                reader of every component above (same kinds, same messages, unknown
//                properties refused), so its errors name the file and node as well.
//
// Colour names: besides "#RRGGBB[AA]", [r, g, b(, a)] and the few names parseColor knows, a
// colour may be a name added with addLayoutColor() ("BUTTONCOLOR_GREEN"): the code that owns a
// palette adds it once at start-up, next to its controllers.
//
// Bound children: a controller that binds children by path declares them when it is registered
// (addController<T>(name) takes T::kBoundChildren when T has it); checkLayoutFiles then reports
// a layout whose controller node lacks one of them, or whose child lacks the component named.
//
// Any error (missing file, bad JSON, unknown component or property, a value of the wrong kind)
// is reported as one message naming the file and the node path; nothing half-built is kept.
#include "platform/json/json.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/node.h"

#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex::scene {

class Scene;
class Behaviour;

// Where a value is being read: for error messages.
struct LayoutContext {
    std::string file;
    std::string nodePath;
    std::string component;
    [[noreturn]] void fail(const std::string& what) const;
    // While a controller's configure() runs: where its values are (for its own LayoutValues);
    // an empty context otherwise.
    static const LayoutContext& current();
};

// Reads the members of one layout object (a component's or a controller's values), remembering
// which were read so that finish() can refuse the rest. Every getter returns false when the key
// is absent and fails through the context when the value has the wrong kind.
class LayoutValues {
public:
    LayoutValues(const json& object, const LayoutContext& where);

    bool has(std::string_view key) const;
    json get(std::string_view key);
    [[noreturn]] void fail(std::string_view key, const std::string& what) const;
    const LayoutContext& where() const { return where_; }
    // The context for a nested object under `key` (its errors read "Component.key.inner: ...").
    LayoutContext inner(std::string_view key) const;

    bool number(std::string_view key, float& out);
    bool integer(std::string_view key, int& out);
    bool boolean(std::string_view key, bool& out);
    bool string(std::string_view key, std::string& out);
    bool vec2(std::string_view key, Vec2& out);
    bool color(std::string_view key, Color& out);
    bool alignment(std::string_view key, Alignment& out);
    bool object(std::string_view key, json& out);
    bool array(std::string_view key, json& out);
    template <class E>
    bool choice(std::string_view key, E& out, std::initializer_list<std::pair<std::string_view, E>> options) {
        std::string s;
        if (!string(key, s)) return false;
        for (const auto& [name, value] : options)
            if (s == name) {
                out = value;
                return true;
            }
        std::string list;
        for (const auto& [name, value] : options) list += (list.empty() ? "" : ", ") + std::string(name);
        fail(key, "unknown value \"" + s + "\" (expected one of " + list + ")");
    }
    // Everything not read (and not in `ignored`) is a mistake in the file.
    void finish(std::initializer_list<std::string_view> ignored = {}) const;

private:
    json obj_;
    LayoutContext where_;
    std::set<std::string, std::less<>> used_;
};

// A colour name that layout files may use wherever a colour goes.
void addLayoutColor(std::string name, Color color);

// Maps component type names to factories. The built-in components are always there;
// controllers are added by the code that owns them, once at start-up.
class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    // Reads the layout values into a fresh component; fails through the context.
    using Reader = std::function<void(Component&, const json& values, const LayoutContext&)>;

    static void add(std::string typeName, Factory factory, Reader reader = {}, std::vector<BoundChild> bound = {});
    // A controller; its bound children are T::kBoundChildren when T declares them.
    template <class T>
    static void addController(std::string typeName) {
        std::vector<BoundChild> bound;
        if constexpr (requires { T::kBoundChildren; }) bound.assign(std::begin(T::kBoundChildren), std::end(T::kBoundChildren));
        add(std::move(typeName), [] { return std::unique_ptr<Component>(new T()); }, {}, std::move(bound));
    }
    static bool has(std::string_view typeName);
    // The children a registered type binds (empty for unknown types and plain components).
    static const std::vector<BoundChild>& boundChildren(std::string_view typeName);
    static std::vector<std::string> names();
    // A fresh component of that type with its layout values applied (controllers get
    // configure()); nullptr when the name is unknown.
    static std::unique_ptr<Component> create(std::string_view typeName, const json& values, const LayoutContext& where);
};

// Reads one node (and its subtree) from a layout file's object. Throws SceneError.
std::unique_ptr<Node> readLayoutNode(const json& object, LayoutContext& where);
// Parses layout text. Throw SceneError naming `file` and the node path.
std::unique_ptr<Node> parsePrefab(std::string_view text, const std::string& file);
std::vector<std::unique_ptr<Node>> parseSceneLayout(std::string_view text, const std::string& file);

// Reads assets/layouts/<name>.json into the scene; logs the error and returns false.
bool loadLayoutScene(const std::string& name, Scene& scene);

// The bound children a node's controllers declare that its subtree lacks, one message each
// (naming the node, the controller and the child).
std::vector<std::string> checkBoundChildren(const Node& root);

// Reads every layout file below a folder (scenes and prefabs, without loading them anywhere)
// and returns one message per problem: a file that fails to read, and every bound child a
// controller in it lacks. A test that registers every controller checks all the game's
// screens with it.
std::vector<std::string> checkLayoutFiles(const std::string& folder);

// Assets by name, below the asset folder.
class Resources {
public:
    // The asset folder ("assets" below the working directory unless set; ZORVEX_ASSETS wins).
    static void setRoot(std::string folder);
    static std::string root();
    // A prefab template by name ("Prefabs/SettingsCanvas"), read once and kept; nullptr after
    // logging the error. Copy it with instantiate() or use instantiate() below.
    static const Node* load(std::string_view name);
    static Node* instantiate(std::string_view name, Node* parent = nullptr);
    // Reads a file below the asset folder; false when missing or unsafe.
    static bool readText(std::string_view relativePath, std::string& out);
    // Whether a resource name is a plain relative name (no "..", no absolute path).
    static bool safeName(std::string_view name);
    static void clearCache();
};

}  // namespace zorvex::scene
