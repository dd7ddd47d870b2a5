/*
 * Keeps a tree of named nodes that own their components and children, and drives component
 * callbacks from the tree's active state. Attaching, detaching and switching a node all end in
 * refreshActive(), which compares the new state with the cached activeInHierarchy_ and passes
 * changes down through the children. Geometry is worked out on demand by walking up to the top
 * node, whose canvas, if it has one, supplies the starting rectangle and map. Copies are built
 * detached, so their components wake once the finished copy is put into a live tree.
 */
#include "platform/scene/node.h"

#include "platform/log.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"
#include "platform/scene/scene_manager.h"

#include <algorithm>

namespace zorvex::scene {

namespace {

// Cuts the first segment off path: "a/b" returns "a" and leaves "b", while "b" returns "b" and
// leaves nothing. A leading or doubled slash gives an empty segment, which the callers skip.
std::string_view nextSegment(std::string_view& path) {
    const std::size_t slash = path.find('/');
    std::string_view seg = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    return seg;
}

// With duplicate names the earliest sibling wins.
Node* childNamed(const Node& n, std::string_view name) {
    for (const auto& c : n.children())
        if (c->name() == name) return c.get();
    return nullptr;
}

const Rect kCanvasRect{0, 0, kReferenceWidth, kReferenceHeight};

}  // namespace

// --- Component ---

void Component::setEnabled(bool value) {
    // The flag is stored even on an inactive node; refreshActive() reads it when the node comes
    // on. enableCalled_ records whether onEnable is still owed an onDisable, and it changes before
    // the callback so that a nested call cannot fire the same one twice.
    if (enabled_ == value) return;
    enabled_ = value;
    if (!node_ || !node_->activeInHierarchy()) return;
    if (value && !enableCalled_) {
        enableCalled_ = true;
        SceneManager::guard(*this, "onEnable", [&] { onEnable(); });
    } else if (!value && enableCalled_) {
        enableCalled_ = false;
        SceneManager::guard(*this, "onDisable", [&] { onDisable(); });
    }
}

bool Component::isActiveAndEnabled() const { return enabled_ && node_ && node_->activeInHierarchy() && !node_->pendingDestroy(); }

// --- Node ---

Node::Node(std::string name) : name_(std::move(name)), cell_(std::make_shared<Node*>(this)) {}

// Clearing the shared cell first lets holders of cell_ see that the node is gone before its parts
// are freed.
Node::~Node() {
    *cell_ = nullptr;
    // Children first, so their components never see a half-freed parent.
    children_.clear();
    components_.clear();
}

// A linear search through the parent's children or the scene's roots. A detached node reports 0.
std::size_t Node::siblingIndex() const {
    if (!parent_) {
        if (scene_) {
            const auto& roots = scene_->roots();
            for (std::size_t i = 0; i < roots.size(); ++i)
                if (roots[i].get() == this) return i;
        }
        return 0;
    }
    for (std::size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i].get() == this) return i;
    return 0;
}

void Node::setSiblingIndex(std::size_t index) {
    if (!parent_) return;
    auto& v = parent_->children_;
    const std::size_t from = siblingIndex();
    // The index is the final position, counted after removal: in A B C D, moving A to 2 leaves B C
    // D, then gives B C A D. Larger values mean last.
    index = std::min(index, v.size() - 1);
    auto owned = std::move(v[from]);
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(from));
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
}

void Node::setAsLastSibling() {
    if (parent_) setSiblingIndex(parent_->children_.size() - 1);
}

Node* Node::root() {
    Node* n = this;
    while (n->parent_) n = n->parent_;
    return n;
}

// Only the top node's scene_ counts, which is why addChild() clears it on the node it takes in.
Scene* Node::scene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    return n->scene_;
}

std::string Node::path() const {
    if (!parent_) return name_;
    return parent_->path() + "/" + name_;
}

Node* Node::addChild(std::string name) { return addChild(std::make_unique<Node>(std::move(name))); }

Node* Node::addChild(std::unique_ptr<Node> child) {
    Node* c = child.get();
    c->parent_ = this;
    c->scene_ = nullptr;
    children_.push_back(std::move(child));
    // Runs after linking, since the active state depends on the new parent; awake and onEnable may
    // fire before this returns.
    c->refreshActive();
    return c;
}

void Node::setParent(Node* parent) {
    // A null parent is ignored, not treated as a request to detach.
    if (!parent || parent == parent_) return;
    // The walk starts at the new parent itself, so it also refuses making a node its own child. A
    // cycle would make the upward walks endless.
    for (Node* p = parent; p; p = p->parent_)
        if (p == this) {
            Log::error("Node::setParent: '" + path() + "' cannot go under its own descendant '" + parent->path() + "'");
            return;
        }
    // The node is handed over by ownership, and it passes through an inactive state: an active
    // child gets onDisable and loses its running routines, then gets onEnable if the new parent is
    // active.
    std::unique_ptr<Node> self = detach();
    if (!self) return;
    parent->addChild(std::move(self));
}

// The caller receives ownership, so dropping the result destroys the subtree. Null means the node
// was not held by a parent or scene.
std::unique_ptr<Node> Node::detach() {
    std::unique_ptr<Node> self;
    if (parent_) {
        auto& v = parent_->children_;
        auto it = std::find_if(v.begin(), v.end(), [this](const auto& p) { return p.get() == this; });
        if (it == v.end()) return nullptr;
        self = std::move(*it);
        v.erase(it);
        parent_ = nullptr;
    } else if (scene_) {
        self = scene_->removeRoot(this);
    }
    // By now the parent link is cut, so onDisable handlers that run here cannot reach the former
    // parent through this node.
    refreshActive();
    return self;
}

Node& Node::find(std::string_view path) {
    std::string_view rest = path;
    Node* n = this;
    // Tracks how far the search got, so the error names the exact level where a child was missing.
    std::string reached = this->path();
    while (!rest.empty()) {
        const std::string_view seg = nextSegment(rest);
        if (seg.empty()) continue;
        Node* next = childNamed(*n, seg);
        if (!next) {
            const std::string message = "Node '" + this->path() + "': required child path '" + std::string(path) +
                                        "' not found (no child '" + std::string(seg) + "' under '" + reached + "')";
            Log::error(message);
            throw SceneError(message);
        }
        n = next;
        reached += "/";
        reached += seg;
    }
    return *n;
}

Node* Node::findOptional(std::string_view path) {
    std::string_view rest = path;
    Node* n = this;
    while (n && !rest.empty()) {
        const std::string_view seg = nextSegment(rest);
        if (seg.empty()) continue;
        n = childNamed(*n, seg);
    }
    return n;
}

// Depth first, starting with this node itself; a match deep in an earlier child beats a direct
// child further on.
Node* Node::findDeep(std::string_view name) {
    if (name_ == name) return this;
    for (const auto& c : children_)
        if (Node* f = c->findDeep(name)) return f;
    return nullptr;
}

// A top node is active only in a live scene, so detached trees and templates run no callbacks.
bool Node::parentActive() const {
    if (parent_) return parent_->activeInHierarchy_;
    return scene_ && scene_->live();
}

void Node::setActive(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    refreshActive();
}

void Node::refreshActive() {
    const bool now = activeSelf_ && parentActive() && !pendingDestroy_;
    // Children depend on this node only through the cached flag, so an unchanged flag means the
    // subtree needs no visit.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (now) {
        // Callbacks may attach components or switch this node off. Indexing with a fresh size
        // check survives growth of the list, and the flag test stops waking the rest after a
        // switch-off.
        for (std::size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) {
            Component& c = *components_[i];
            if (!c.awoken_) {
                c.awoken_ = true;
                SceneManager::guard(c, "awake", [&] { c.awake(); });
            }
            // Tested again because awake may have disabled the component, or already triggered
            // onEnable through setEnabled().
            if (activeInHierarchy_ && c.enabled_ && !c.enableCalled_) {
                c.enableCalled_ = true;
                SceneManager::guard(c, "onEnable", [&] { c.onEnable(); });
            }
        }
    } else {
        for (std::size_t i = 0; i < components_.size(); ++i) {
            Component& c = *components_[i];
            if (c.enableCalled_) {
                c.enableCalled_ = false;
                SceneManager::guard(c, "onDisable", [&] { c.onDisable(); });
            }
            // A deactivated object's routines end with it.
            if (auto* b = dynamic_cast<Behaviour*>(&c)) b->stopAllRoutines();
        }
    }
    // Children follow the node's own components, so a parent wakes before its children and is also
    // disabled before them.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActive();
}

// --- transform ---

Rect RectTransform::rectIn(const Rect& p, Vec2* pivotPos) const {
    // Example: a 1080 x 1920 parent at 0,0, anchors 0,0 to 1,1, centred pivot, no offset and
    // sizeDelta -100,-200 give a span of 1080 x 1920, a size of 980 x 1720 and a pivot at 540,960,
    // so the corner lands at 50,100.
    const Vec2 amin{p.x + anchorMin.x * p.width, p.y + anchorMin.y * p.height};
    const Vec2 amax{p.x + anchorMax.x * p.width, p.y + anchorMax.y * p.height};
    const Vec2 span = amax - amin;
    const Vec2 size = span + sizeDelta;
    const Vec2 pivotAt = amin + span * pivot + anchoredPosition;
    if (pivotPos) *pivotPos = pivotAt;
    return {pivotAt.x - size.x * pivot.x, pivotAt.y - size.y * pivot.y, size.x, size.y};
}

Rect Node::parentRect() const {
    if (parent_) return parent_->localRect();
    return kCanvasRect;
}

Rect Node::localRect() const {
    if (!parent_) {
        if (const Canvas* c = getComponent<Canvas>()) return c->rootRect();
    }
    // localScale plays no part here; worldMap() brings it in.
    return transform_.rectIn(parentRect());
}

WorldMap Node::worldMap() const {
    WorldMap parentMap;
    if (parent_) parentMap = parent_->worldMap();
    if (!parent_) {
        // A root canvas is placed on the screen by its viewport.
        if (const Canvas* c = getComponent<Canvas>()) return c->rootMap();
    }
    Vec2 pivotPos;
    transform_.rectIn(parentRect(), &pivotPos);
    return parentMap.child(pivotPos, transform_.localScale);
}

Rect Node::worldRect() const { return worldMap().apply(localRect()); }

void Node::setSize(Vec2 size) {
    const Rect p = parentRect();
    const Vec2 span{(transform_.anchorMax.x - transform_.anchorMin.x) * p.width, (transform_.anchorMax.y - transform_.anchorMin.y) * p.height};
    // sizeDelta is what the size adds to the anchor span: a width of 300 with anchors spanning
    // 1080 stores -780. A later change of the parent's size therefore still changes a stretched
    // node.
    transform_.sizeDelta = size - span;
}

void Node::setWidth(float w) { setSize({w, size().y}); }
void Node::setHeight(float h) { setSize({size().x, h}); }

// --- components ---

Component& Node::attachComponent(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.node_ = this;
    components_.push_back(std::move(component));
    // On an inactive node awake waits for refreshActive(). Marking awoken_ here keeps that pass
    // from waking the component again.
    if (activeInHierarchy_) {
        c.awoken_ = true;
        SceneManager::guard(c, "awake", [&] { c.awake(); });
        if (activeInHierarchy_ && c.enabled_ && !c.enableCalled_) {
            c.enableCalled_ = true;
            SceneManager::guard(c, "onEnable", [&] { c.onEnable(); });
        }
    }
    return c;
}

Component* Node::getComponentByName(std::string_view typeName) const {
    for (const auto& c : components_)
        if (c->typeName() == typeName) return c.get();
    return nullptr;
}

// --- life ---

void Node::destroy() {
    if (pendingDestroy_) return;
    if (SceneManager* m = SceneManager::current()) {
        // Set before queueing, so repeated calls do nothing and isActiveAndEnabled() turns false
        // at once.
        pendingDestroy_ = true;
        m->queueDestroy(*this);
        return;
    }
    // No frame loop: tear down now.
    SceneManager::teardown(*this);
}

std::unique_ptr<Node> cloneTree(const Node& original) {
    auto copy = std::make_unique<Node>(original.name_);
    copy->transform_ = original.transform_;
    copy->activeSelf_ = original.activeSelf_;
    for (const auto& c : original.components_) {
        std::unique_ptr<Component> cc = c->clone();
        if (!cc) {
            Log::warning("instantiate: component '" + std::string(c->typeName()) + "' of '" + original.path() + "' cannot be copied");
            continue;
        }
        // Linked directly instead of through attachComponent(), and children likewise, so no
        // callback sees a half-built copy.
        cc->node_ = copy.get();
        copy->components_.push_back(std::move(cc));
    }
    for (const auto& ch : original.children_) {
        auto cc = cloneTree(*ch);
        cc->parent_ = copy.get();
        copy->children_.push_back(std::move(cc));
    }
    return copy;
}

Node& instantiate(const Node& original, Node* parent) {
    std::unique_ptr<Node> copy = cloneTree(original);
    // The destination falls back in order: given parent, the original's parent, the original's
    // scene, then the active scene.
    if (!parent) parent = original.parent();
    if (parent) return *parent->addChild(std::move(copy));
    Scene* scene = original.scene();
    if (!scene && SceneManager::current()) scene = &SceneManager::current()->activeScene();
    if (scene) return scene->addRoot(std::move(copy));
    const std::string message = "instantiate: '" + original.path() + "' has no parent and no scene to go to";
    Log::error(message);
    throw SceneError(message);
}

}  // namespace zorvex::scene
