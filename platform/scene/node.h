#pragma once
// The scene graph: nodes with a rectangle transform, children and components.
//
// A node owns its children and its components. Nodes live in a Scene (see scene_manager.h);
// only nodes of a loaded, activated scene get life-cycle calls. Destroying a node is queued to
// the end of the frame, so nothing disappears under an iteration.
#include "platform/event.h"
#include "platform/scene/types.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zorvex::scene {

class Node;
class Scene;
std::unique_ptr<Node> cloneTree(const Node& original);
class SceneManager;
struct PointerEvent;

// An event whose copies start without handlers: components are copied when a template is
// instantiated, and runtime subscriptions never travel with the copy.
template <class... Args>
class Signal : public Event<Args...> {
public:
    Signal() = default;
    Signal(const Signal&) : Event<Args...>() {}
    Signal& operator=(const Signal&) { return *this; }
};

// Raised by the required lookups (Node::find) and by layout loading.
struct SceneError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The built-in component types, so hot paths find them without a dynamic_cast.
enum class ComponentKind : std::uint8_t {
    Other,
    Image,
    Text,
    Button,
    Toggle,
    InputField,
    ScrollRect,
    CanvasGroup,
    Canvas,
    Mask,
    LayoutElement,
    HorizontalLayoutGroup,
    VerticalLayoutGroup,
    ContentSizeFitter,
};

class Component {
public:
    Component() = default;
    Component(const Component& other) : enabled_(other.enabled_), kind_(other.kind_) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    // The registered type name ("Image", "Button", a controller's class name).
    virtual std::string_view typeName() const = 0;
    // A fresh copy for Node::instantiate (not attached, not awoken).
    virtual std::unique_ptr<Component> clone() const = 0;

    Node& node() const { return *node_; }
    bool attached() const { return node_ != nullptr; }
    ComponentKind kind() const { return kind_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool value);
    bool isActiveAndEnabled() const;

    // Life cycle, called by the scene manager's frame phases.
    virtual void awake() {}
    virtual void start() {}
    virtual void onEnable() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    // Pointer handling (hit testing picks the nearest ancestor of the hit graphic that takes
    // clicks, and separately the nearest that takes drags).
    virtual bool handlesClick() const { return false; }
    virtual bool handlesDrag() const { return false; }
    virtual void onPointerDown(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent&) {}
    virtual void onPointerClick(const PointerEvent&) {}
    virtual void onBeginDrag(const PointerEvent&) {}
    virtual void onDrag(const PointerEvent&) {}
    virtual void onEndDrag(const PointerEvent&) {}

private:
    friend class Node;
    friend class SceneManager;
    friend std::unique_ptr<Node> cloneTree(const Node& original);
    Node* node_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // onEnable ran and onDisable has not yet

protected:
    ComponentKind kind_ = ComponentKind::Other;
};

// Component classes derive from this to get their type name and copy-based clone.
template <class T>
class ComponentOf : public Component {
public:
    ComponentOf() {
        if constexpr (requires { T::kKind; }) kind_ = T::kKind;
    }
    std::unique_ptr<Component> clone() const override { return std::make_unique<T>(static_cast<const T&>(*this)); }
};

// Rectangle transform: anchors and pivot are fractions of the parent's rectangle; sizeDelta is
// what the size adds to the anchors' span; scale applies around the pivot to the node and all
// it holds.
struct RectTransform {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    Vec2 localScale{1, 1};
    bool operator==(const RectTransform&) const = default;
    // The rectangle this transform gives its node inside a parent rectangle (both in the
    // parent's frame); `pivotPos`, when given, receives where the pivot lands.
    Rect rectIn(const Rect& parent, Vec2* pivotPos = nullptr) const;
};

// Maps a node's own coordinates to canvas coordinates: canvas = offset + local * scale.
struct WorldMap {
    Vec2 offset{0, 0};
    Vec2 scale{1, 1};
    Vec2 apply(Vec2 p) const { return offset + p * scale; }
    // A mirrored node (a negative scale) covers the same box the other way round: the box is
    // kept with its corner at the lower coordinates and a width and height of at least 0.
    Rect apply(const Rect& r) const {
        Rect out{offset.x + r.x * scale.x, offset.y + r.y * scale.y, r.width * scale.x, r.height * scale.y};
        if (out.width < 0) {
            out.x += out.width;
            out.width = -out.width;
        }
        if (out.height < 0) {
            out.y += out.height;
            out.height = -out.height;
        }
        return out;
    }
    // The map of a child scaled by `scale` about `pivotPos` (in this map's local frame).
    WorldMap child(Vec2 pivotPos, Vec2 childScale) const {
        const Vec2 ownOffset{pivotPos.x * (1 - childScale.x), pivotPos.y * (1 - childScale.y)};
        return {offset + ownOffset * scale, scale * childScale};
    }
};

class Node {
public:
    explicit Node(std::string name = "Node");
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // --- identity and hierarchy ---
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    Node* parent() const { return parent_; }
    std::size_t childCount() const { return children_.size(); }
    Node* child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    std::size_t siblingIndex() const;
    void setSiblingIndex(std::size_t index);
    void setAsLastSibling();
    Node* root();
    Scene* scene() const;
    // "Canvas/Panel/Title": the slash-separated names from the scene root.
    std::string path() const;

    // Creates a child at the end (or adopts one); returns it.
    Node* addChild(std::string name);
    Node* addChild(std::unique_ptr<Node> child);
    // Moves this node under another parent (nullptr: not allowed here, use Scene::addRoot).
    void setParent(Node* parent);
    // Detaches this node from its parent and hands over ownership.
    std::unique_ptr<Node> detach();

    // Required lookup: throws SceneError naming the whole path and where it broke off.
    Node& find(std::string_view path);
    // Optional lookup: nullptr when any step is missing.
    Node* findOptional(std::string_view path);
    const Node* findOptional(std::string_view path) const { return const_cast<Node*>(this)->findOptional(path); }
    // The first node in this subtree (depth-first, self included) with the given name.
    Node* findDeep(std::string_view name);

    // --- activity ---
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool value);

    // --- transform ---
    RectTransform& transform() { return transform_; }
    const RectTransform& transform() const { return transform_; }
    void setTransform(const RectTransform& t) { transform_ = t; }
    // Rectangle in the parent's coordinates (the node's own frame before its scale).
    Rect localRect() const;
    // Rectangle on the reference canvas.
    Rect worldRect() const;
    WorldMap worldMap() const;
    // Sets sizeDelta so the size becomes the given one with the current anchors.
    void setSize(Vec2 size);
    void setWidth(float w);
    void setHeight(float h);
    Vec2 size() const { return localRect().size(); }
    Rect parentRect() const;  // the parent's rectangle in the parent's own frame

    // --- components ---
    template <class T, class... A>
    T& addComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        attachComponent(std::move(c));
        return ref;
    }
    Component& attachComponent(std::unique_ptr<Component> component);
    template <class T>
    T* getComponent() const {
        if constexpr (requires { T::kKind; }) {
            for (const auto& c : components_)
                if (c->kind() == T::kKind) return static_cast<T*>(c.get());
        } else {
            for (const auto& c : components_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (auto* t = getComponent<T>()) return t;
        for (const auto& ch : children_) {
            if (!includeInactive && !ch->activeSelf_) continue;
            if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = true) const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (const auto& ch : children_)
            if (includeInactive || ch->activeSelf_) ch->getComponentsInChildren(out, includeInactive);
    }
    template <class T>
    T* getComponentInParent() const {
        for (const Node* n = this; n; n = n->parent_)
            if (auto* t = n->getComponent<T>()) return t;
        return nullptr;
    }
    Component* getComponentByName(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // --- life ---
    // Queues this node (and its subtree) for destruction at the end of the frame; with no scene
    // manager running it is torn down at once.
    void destroy();
    bool pendingDestroy() const { return pendingDestroy_; }

    // A handle that turns null when the node is freed (for routines and callbacks that may
    // outlive a screen).
    class Handle {
    public:
        Handle() = default;
        Node* get() const { return cell_ ? *cell_ : nullptr; }
        Node* operator->() const { return get(); }
        explicit operator bool() const { return get() != nullptr; }

    private:
        friend class Node;
        explicit Handle(std::shared_ptr<Node*> cell) : cell_(std::move(cell)) {}
        std::shared_ptr<Node*> cell_;
    };
    Handle handle() const { return Handle(cell_); }

private:
    friend class Scene;
    friend class SceneManager;
    friend class Component;
    friend std::unique_ptr<Node> cloneTree(const Node& original);

    void refreshActive();  // recomputes activeInHierarchy down the subtree and runs callbacks
    bool parentActive() const;
    void setLive(Scene* scene);

    std::string name_;
    Node* parent_ = nullptr;
    Scene* scene_ = nullptr;  // set on roots only
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    RectTransform transform_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool pendingDestroy_ = false;
    std::shared_ptr<Node*> cell_;
};

// Deep copy of a subtree with copies of its components (not attached anywhere).
std::unique_ptr<Node> cloneTree(const Node& original);

// Clones a template under a parent (the template's parent when none is given) and returns the
// copy. The copy runs awake/onEnable when it lands in a live, active place.
Node& instantiate(const Node& original, Node* parent = nullptr);

}  // namespace zorvex::scene
