/*
 * Drives live scenes through a frame: queued input is dispatched by hit test, components are
 * started and updated, layout is rebuilt, then queued destruction and scene loads and unloads run
 * at the end. Game code mostly leaves requests in queues (input, destroys, loads, unloads), and
 * each phase swaps its queue out before working, so requests made by a handler gather in a fresh
 * one. Scenes own their root nodes; the manager owns the scenes plus a kept one that survives
 * loads. Drawing and hit testing share one list, so what is drawn on top is also tested first.
 */
#include "platform/scene/scene_manager.h"

#include "platform/scene/art.h"
#include "platform/scene/layout_file.h"

#include <algorithm>

namespace zorvex::scene {

namespace {
// Each constructor saves the former value in previous_ and puts itself here. It is null while no
// manager exists, so static callers must test it.
SceneManager* gCurrent = nullptr;
// Parent rectangle for roots without a Canvas of their own, and the clip value that each walk in
// drawList() starts with.
const Rect kCanvas{0, 0, kReferenceWidth, kReferenceHeight};

// Appends a node before its children, so in the lists built from this, parents start, update and
// get onDestroy ahead of their descendants.
void collectTree(Node& n, std::vector<Node*>& out) {
    out.push_back(&n);
    for (const auto& c : n.children()) collectTree(*c, out);
}
}  // namespace

// --- Scene ---

Scene::~Scene() {
    // Nodes are freed by their owners; a live scene being dropped still says goodbye.
    if (live_) {
        while (!roots_.empty()) SceneManager::teardown(*roots_.back());
    }
}

// The scene takes ownership. The parent and scene pointers and the roots_ entry are set before
// refreshActive(), so any life-cycle call it makes already sees the node in its place.
Node& Scene::addRoot(std::unique_ptr<Node> root) {
    Node& r = *root;
    r.parent_ = nullptr;
    r.scene_ = this;
    roots_.push_back(std::move(root));
    r.refreshActive();
    return r;
}

Node& Scene::createRoot(std::string name) { return addRoot(std::make_unique<Node>(std::move(name))); }

// Hands ownership back to the caller, or returns nullptr when the node is not a root here. It does
// not refresh the active state, which lets dontDestroyOnLoad() move a root without a disable in
// between.
std::unique_ptr<Node> Scene::removeRoot(Node* root) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [root](const auto& p) { return p.get() == root; });
    if (it == roots_.end()) return nullptr;
    std::unique_ptr<Node> out = std::move(*it);
    roots_.erase(it);
    out->scene_ = nullptr;
    return out;
}

Node* Scene::findRoot(std::string_view name) const {
    for (const auto& r : roots_)
        if (r->name() == name) return r.get();
    return nullptr;
}

// For "Menu/Panel/Ok" the slash is at 4: "Menu" picks the root and "Panel/Ok" is looked up below
// it. Without a slash, substr(0, npos) is the whole path and the root itself is the answer.
Node* Scene::find(std::string_view path) const {
    const std::size_t slash = path.find('/');
    Node* r = findRoot(path.substr(0, slash));
    if (!r || slash == std::string_view::npos) return r;
    return r->findOptional(path.substr(slash + 1));
}

void Scene::setLive(bool live) {
    if (live_ == live) return;
    live_ = live;
    // Indexing instead of iterators keeps the loop valid if a life-cycle call adds a root, and the
    // new root is then visited too.
    for (std::size_t i = 0; i < roots_.size(); ++i) roots_[i]->refreshActive();
}

// --- SceneManager ---

SceneManager::SceneManager() : previous_(gCurrent) {
    gCurrent = this;
    keep_ = std::make_unique<Scene>("DontDestroyOnLoad", this);
    // Set directly instead of through setLive(): there are no roots yet to refresh, and nodes
    // moved in later must count as live at once.
    keep_->live_ = true;
    source_ = [](const std::string& name, Scene& scene) { return loadLayoutScene(name, scene); };
}

SceneManager::~SceneManager() {
    // Tear down while this manager is still current, so queued destroys land here.
    for (auto& s : scenes_) {
        while (!s->roots_.empty()) teardown(*s->roots_.back());
        // The roots are already gone, so ~Scene() has nothing left to say goodbye to.
        s->live_ = false;
    }
    while (!keep_->roots_.empty()) teardown(*keep_->roots_.back());
    keep_->live_ = false;
    scenes_.clear();
    keep_.reset();
    if (gCurrent == this) gCurrent = previous_;
}

SceneManager* SceneManager::current() { return gCurrent; }

double SceneManager::currentFrameTime() { return gCurrent ? gCurrent->deltaTime() : 1.0 / 60; }

// A component without a node is logged as "(detached)", since there is no path to print.
void SceneManager::reportFailure(Component& c, const char* phase, const char* what) {
    std::string where = c.node_ ? c.node_->path() : std::string("(detached)");
    Log::error(std::string(c.typeName()) + "." + phase + " on '" + where + "' failed: " + what);
}

// Scenes are held by pointer, so the returned reference stays good when scenes_ grows; it ends
// when the scene is unloaded.
Scene& SceneManager::addScene(std::unique_ptr<Scene> scene) {
    scenes_.push_back(std::move(scene));
    return *scenes_.back();
}

Scene& SceneManager::createScene(std::string name) {
    Scene& s = addScene(std::make_unique<Scene>(std::move(name), this));
    s.setLive(true);
    // The first scene becomes the active one; later ones leave the choice alone until
    // setActiveScene() or a Single load changes it.
    if (!active_) active_ = &s;
    return s;
}

Scene& SceneManager::activeScene() {
    if (!active_) active_ = &createScene("Untitled");
    return *active_;
}

// With duplicate names the earliest added scene wins, and the kept scene is tried last. Unlike
// find(), this does not ask whether a scene is live.
Scene* SceneManager::findScene(std::string_view name) const {
    for (const auto& s : scenes_)
        if (s->name() == name) return s.get();
    if (keep_ && name == keep_->name()) return keep_.get();
    return nullptr;
}

std::vector<Scene*> SceneManager::scenes() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes_) out.push_back(s.get());
    return out;
}

std::shared_ptr<AsyncOperation> SceneManager::loadScene(std::string name, LoadMode mode) {
    auto op = loadSceneAsync(std::move(name), mode);
    op->allowSceneActivation = true;
    return op;
}

// Nothing is read here: the request waits in loads_ for endOfFrame(), so the caller has time to
// connect to completed or to clear allowSceneActivation on the returned operation.
std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(std::string name, LoadMode mode) {
    auto op = std::make_shared<AsyncOperation>();
    op->name_ = std::move(name);
    op->mode_ = mode;
    loads_.push_back(op);
    return op;
}

// The name is stored, not the pointer, and is looked up again at the end of the frame, so a scene
// that has gone by then is skipped. The kept scene is refused.
bool SceneManager::unloadScene(std::string_view name) {
    Scene* s = findScene(name);
    if (!s || s == keep_.get()) return false;
    unloads_.emplace_back(name);
    return true;
}

void SceneManager::dontDestroyOnLoad(Node& node) {
    // Passing a child moves its whole tree, because ownership between scenes changes at the root.
    Node* root = node.root();
    if (root->scene_ == keep_.get()) return;
    Scene* from = root->scene_;
    if (!from) {
        Log::warning("dontDestroyOnLoad: '" + root->path() + "' is in no scene");
        return;
    }
    std::unique_ptr<Node> owned = from->removeRoot(root);
    // Moves between two live scenes keep their state: no disable/enable round trip.
    root->scene_ = keep_.get();
    keep_->roots_.push_back(std::move(owned));
    root->refreshActive();
}

// Skips scenes that are not live and falls back to the kept scene, so a loaded scene's node hides
// a kept one with the same path.
Node* SceneManager::find(std::string_view path) const {
    for (const auto& s : scenes_)
        if (s->live())
            if (Node* n = s->find(path)) return n;
    return keep_->find(path);
}

// For nodes the caller cannot do without: a missing one is logged and thrown as SceneError. The
// message lists the scene names, as in "Menu, Dialog", to show whether the wrong scenes were
// loaded.
Node& SceneManager::require(std::string_view path) const {
    if (Node* n = find(path)) return *n;
    std::string loaded;
    for (const auto& s : scenes_) loaded += (loaded.empty() ? "" : ", ") + s->name();
    const std::string message = "required node '" + std::string(path) + "' not found in the loaded scenes (" + loaded + ")";
    Log::error(message);
    throw SceneError(message);
}

// --- phases ---

void SceneManager::attach(Engine& engine) {
    // Drops the passes of an earlier attach() first, so the phases do not run twice per frame.
    passes_.clear();
    passes_.push_back(engine.addPass(Phase::Input, [this](double) { processInput(); }));
    passes_.push_back(engine.addPass(Phase::Update, [this](double dt) { update(dt); }));
    passes_.push_back(engine.addPass(Phase::LateUpdate, [this](double) { lateUpdate(); }));
    passes_.push_back(engine.addPass(Phase::EndOfFrame, [this](double) { endOfFrame(); }));
}

void SceneManager::tick(double dt) {
    processInput();
    update(dt);
    lateUpdate();
    endOfFrame();
}

// Takes a snapshot, so callbacks may add nodes or components without disturbing the caller's loop.
// Queued destroys wait for endOfFrame() and so free nothing during it. Disabled components on
// active nodes are included; callers test for them.
void SceneManager::collectComponents(std::vector<Component*>& out) const {
    std::vector<Node*> nodes;
    for (const auto& s : scenes_)
        if (s->live())
            for (const auto& r : s->roots_) collectTree(*r, nodes);
    for (const auto& r : keep_->roots_) collectTree(*r, nodes);
    for (Node* n : nodes) {
        if (!n->activeInHierarchy()) continue;
        for (const auto& c : n->components_) out.push_back(c.get());
    }
}

void SceneManager::update(double dt) {
    deltaTime_ = dt;
    time_ += dt;
    ++frames_;
    std::vector<Component*> list;
    collectComponents(list);
    // All starts come before the first update, so an update can rely on the other active
    // components in the list having started. The active test is made per component because an
    // earlier start() may have switched a later one off.
    for (Component* c : list) {
        if (!c->started_ && c->isActiveAndEnabled()) {
            // Set before the call, so a start() that throws is logged once and not retried; the
            // component still gets its updates.
            c->started_ = true;
            guard(*c, "start", [&] { c->start(); });
        }
    }
    for (Component* c : list)
        if (c->started_ && c->isActiveAndEnabled()) guard(*c, "update", [&] { c->update(); });
}

// A component added during update() has not started yet and is passed over here; its start() comes
// with the next update().
void SceneManager::lateUpdate() {
    std::vector<Component*> list;
    collectComponents(list);
    for (Component* c : list)
        if (c->started_ && c->isActiveAndEnabled()) guard(*c, "lateUpdate", [&] { c->lateUpdate(); });
    // Layout follows the lateUpdate calls so that it takes in their changes before this frame is
    // drawn.
    for (const auto& s : scenes_)
        if (s->live())
            for (std::size_t i = 0; i < s->roots_.size(); ++i) rebuildLayout(*s->roots_[i]);
    for (std::size_t i = 0; i < keep_->roots_.size(); ++i) rebuildLayout(*keep_->roots_[i]);
}

// Stores a handle rather than a pointer: a node queued twice, or freed along with its parent, then
// resolves to null when the queue is drained.
void SceneManager::queueDestroy(Node& node) { destroyQueue_.push_back(node.handle()); }

// The order matters: the whole subtree is marked as going, onDisable runs, then onDestroy, then
// focus is dropped, and the nodes are freed last. Handlers therefore still find the complete tree.
// Loops that empty roots_ through this call rely on detach() taking the root out of its scene.
void SceneManager::teardown(Node& node) {
    std::vector<Node*> tree;
    collectTree(node, tree);
    for (Node* n : tree) n->pendingDestroy_ = true;
    node.refreshActive();  // onDisable down the subtree
    for (Node* n : tree) {
        for (auto& c : n->components_) {
            // Components that never awoke get no onDestroy. Clearing the flag before the call
            // keeps a nested teardown from calling it again.
            if (c->awoken_) {
                c->awoken_ = false;
                guard(*c, "onDestroy", [&] { c->onDestroy(); });
            }
        }
    }
    if (SceneManager* m = gCurrent) {
        // The handle has expired while the raw pointer remains, so the field is already gone and
        // must not be used.
        if (m->focus_ && !m->focusNode_) m->focus_ = nullptr;
        for (Node* n : tree)
            if (m->focusNode_.get() == n) {
                m->focus_ = nullptr;
                m->focusNode_ = {};
            }
    }
    std::unique_ptr<Node> owned = node.detach();
    // Freed here when it had an owner above; a free-standing node stays with its holder.
}

void SceneManager::endOfFrame() {
    // Destruction may queue more destruction (onDestroy handlers): drain until quiet.
    for (int round = 0; round < 16 && !destroyQueue_.empty(); ++round) {
        // Destroys queued by handlers land in the emptied member and are taken in the next round.
        // After 16 rounds whatever is left waits for the next frame, so handlers that keep
        // queueing cannot hang this one.
        std::vector<Node::Handle> queue;
        queue.swap(destroyQueue_);
        for (const Node::Handle& h : queue)
            if (Node* n = h.get()) teardown(*n);
    }
    // Comes after the drain, so nodes destroyed this frame are gone before scenes are swapped.
    runSceneOperations();
}

void SceneManager::unloadNow(Scene* scene) {
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [scene](const auto& p) { return p.get() == scene; });
    if (it == scenes_.end()) return;
    // Taken out of scenes_ before its nodes are torn down, so lookups made by onDestroy handlers
    // no longer find this scene. It stays alive through sceneUnloaded, whose listeners get it
    // without roots, and is freed on return.
    std::unique_ptr<Scene> owned = std::move(*it);
    scenes_.erase(it);
    if (active_ == scene) active_ = scenes_.empty() ? nullptr : scenes_.front().get();
    while (!owned->roots_.empty()) {
        Node& r = *owned->roots_.back();
        teardown(r);  // detaches and frees it
    }
    owned->live_ = false;
    sceneUnloaded.raise(*owned);
}

// Builds the scene outside scenes_ and not live, so its nodes are neither found nor updated until
// activate(). On failure the operation is done and failed with progress 1; the caller raises
// completed.
bool SceneManager::readScene(AsyncOperation& op) {
    ArtLibrary::shared();  // picture sizes from the current asset folder
    auto scene = std::make_unique<Scene>(op.name_, this);
    if (!source_ || !source_(op.name_, *scene)) {
        Log::error("scene '" + op.name_ + "' could not be loaded");
        op.failed_ = true;
        op.done_ = true;
        op.progress_ = 1;
        return false;
    }
    op.staged_ = std::move(scene);
    op.progress_ = 0.9f;
    return true;
}

void SceneManager::activate(AsyncOperation& op) {
    // The old scenes go only now, after the new one was read, so a failed Single load leaves the
    // current screen in place.
    if (op.mode_ == LoadMode::Single) {
        while (!scenes_.empty()) unloadNow(scenes_.back().get());
    }
    Scene& s = addScene(std::move(op.staged_));
    if (op.mode_ == LoadMode::Single || !active_) active_ = &s;
    // Goes live before the signals, so sceneLoaded and completed listeners meet active nodes.
    s.setLive(true);
    op.progress_ = 1;
    op.done_ = true;
    sceneLoaded.raise(s, op.mode_);
    op.completed.raise(op);
}

void SceneManager::runSceneOperations() {
    // Unloads come first: asking to unload and load the same name in one frame removes the old
    // copy and then brings in the new one.
    if (!unloads_.empty()) {
        std::vector<std::string> names;
        names.swap(unloads_);
        for (const std::string& n : names)
            if (Scene* s = findScene(n); s && s != keep_.get()) unloadNow(s);
    }
    // Every requested scene is read; each goes in, in request order, once it may. A held load
    // does not hold back the ones after it (a dialog scene can come in while the next screen
    // waits for its activation).
    std::vector<std::shared_ptr<AsyncOperation>> pending;
    // With A held, B free and C requested by a handler of B, A moves to waiting, B is activated,
    // and loads_ ends as A, C.
    pending.swap(loads_);
    std::vector<std::shared_ptr<AsyncOperation>> waiting;
    for (const auto& p : pending) {
        AsyncOperation& op = *p;
        // A held operation keeps its staged scene from an earlier frame and must not be read
        // again.
        if (!op.staged_ && !op.done_) {
            if (!readScene(op)) {
                op.completed.raise(op);
                continue;
            }
        }
        if (op.allowSceneActivation) activate(op);
        else waiting.push_back(p);
    }
    waiting.insert(waiting.end(), loads_.begin(), loads_.end());  // requested meanwhile
    loads_ = std::move(waiting);
}

// --- input ---

bool SceneManager::keyDownThisFrame(Key k) const {
    return std::find(keysThisFrame_.begin(), keysThisFrame_.end(), k) != keysThisFrame_.end();
}

bool SceneManager::pointerHeld() const {
    for (const auto& [id, p] : pointers_)
        if (p.down) return true;
    return false;
}

// The handle guards the raw pointer: once the field's node is gone this returns nullptr instead of
// a stale address.
InputField* SceneManager::focusedField() const { return focusNode_ ? focus_ : nullptr; }

void SceneManager::setFocus(InputField* field) {
    InputField* old = focusedField();
    if (old == field) return;
    // The new focus is recorded before either field is told, so a setFocus() call for the same
    // field from deactivate() or focus() ends at the equality test above instead of recursing.
    focus_ = field;
    focusNode_ = field ? field->node().handle() : Node::Handle{};
    if (old) old->deactivate();
    if (field && !field->focused()) field->focus();
}

// Walks from the hit node up to the root, so a label inside a button leads to the button. On one
// node the first enabled component that handles clicks wins.
Component* SceneManager::clickHandler(Node* hit) {
    for (Node* n = hit; n; n = n->parent())
        for (const auto& c : n->components())
            if (c->enabled() && c->handlesClick()) return c.get();
    return nullptr;
}

Component* SceneManager::dragHandler(Node* hit) {
    for (Node* n = hit; n; n = n->parent())
        for (const auto& c : n->components())
            if (c->enabled() && c->handlesDrag()) return c.get();
    return nullptr;
}

void SceneManager::processInput() {
    keysThisFrame_.clear();
    pressedThisFrame_ = false;
    std::deque<InputAction> queue;
    // Input queued by a handler waits for the next frame, which keeps a handler that queues input
    // from looping here.
    queue.swap(inputQueue_);
    if (!queue.empty()) lastInputTime_ = time_;
    for (const InputAction& a : queue) dispatch(a);
}

void SceneManager::dispatch(const InputAction& a) {
    using K = InputAction::Kind;
    switch (a.kind) {
        case K::KeyDown: {
            keysThisFrame_.push_back(a.key);
            // The key is recorded above whether or not a field has the focus, so
            // keyDownThisFrame() also reports keys typed into a field.
            if (InputField* f = focusedField()) {
                if (a.key == Key::Backspace) f->backspace();
                else if (a.key == Key::Return || a.key == Key::Tab) setFocus(nullptr);
            }
            return;
        }
        case K::Text:
            if (InputField* f = focusedField()) f->insertText(a.text);
            return;
        // Only the nearest drag handler is asked. If it is not a ScrollRect the wheel does
        // nothing, even with a scroll view further up.
        case K::Scroll:
            if (auto* d = dragHandler(raycast(a.position)); d && d->kind() == ComponentKind::ScrollRect)
                static_cast<ScrollRect*>(d)->scrollBy(a.delta);
            return;
        case K::PointerDown: {
            PointerState& p = pointers_[a.pointerId];
            // Starts from a clean state, so a press whose release never arrived leaves no old drag
            // or press behind.
            p = PointerState{};
            p.down = true;
            p.pressPosition = p.last = a.position;
            lastPointer_ = a.position;
            // Pointer 0 counts, or any pointer that is alone. A second finger with id 1 while
            // pointer 0 is down makes the size 2 and does not count.
            if (a.pointerId == 0 || pointers_.size() == 1) pressedThisFrame_ = true;
            Node* hit = raycast(a.position);
            // Press and drag targets are found separately and may differ: a button in a scroll
            // list takes the press while the list waits for a drag.
            if (Component* c = clickHandler(hit)) {
                p.press = c;
                p.pressNode = c->node().handle();
            }
            if (Component* d = dragHandler(hit)) {
                p.drag = d;
                p.dragNode = d->node().handle();
            }
            // Pressing anywhere but the focused field leaves it.
            InputField* f = focusedField();
            if (f && p.press != f) setFocus(nullptr);
            if (p.press) {
                PointerEvent e{a.pointerId, a.position, a.position, {}};
                guard(*p.press, "onPointerDown", [&] { p.press->onPointerDown(e); });
            }
            return;
        }
        case K::PointerMove: {
            // Updated before the held test, so pointerPosition() also follows a pointer that
            // hovers without being pressed.
            lastPointer_ = a.position;
            auto it = pointers_.find(a.pointerId);
            if (it == pointers_.end() || !it->second.down) return;
            PointerState& p = it->second;
            PointerEvent e{a.pointerId, a.position, p.pressPosition, a.position - p.last};
            p.last = a.position;
            // Measured from the press, not from the last move: pressed at (100, 100), a move to
            // (112, 100) is 12 and stays a press; (121, 100) is 21, past the threshold of 20, and
            // starts the drag.
            if (!p.dragging && p.drag && p.dragNode && (a.position - p.pressPosition).length() >= kDragThreshold) {
                p.dragging = true;
                // A drag takes the press away from the control under it: no click follows.
                if (p.press && p.pressNode) {
                    Component* press = p.press;
                    PointerEvent up = e;
                    guard(*press, "onPointerUp", [&] { press->onPointerUp(up); });
                }
                p.press = nullptr;
                PointerEvent begin = e;
                // The first drag event carries the whole way since the press, 21 in that example
                // rather than the last step of 9, so the content catches up with the pointer.
                begin.delta = a.position - p.pressPosition;
                guard(*p.drag, "onBeginDrag", [&] { p.drag->onBeginDrag(begin); });
                // Tested again because onBeginDrag may have destroyed the node.
                if (p.dragNode) guard(*p.drag, "onDrag", [&] { p.drag->onDrag(begin); });
                return;
            }
            if (p.dragging && p.dragNode) guard(*p.drag, "onDrag", [&] { p.drag->onDrag(e); });
            return;
        }
        case K::PointerUp: {
            lastPointer_ = a.position;
            auto it = pointers_.find(a.pointerId);
            if (it == pointers_.end() || !it->second.down) return;
            // Copied and erased before any callback, so handlers see this pointer as released and
            // p stays valid whatever they do to pointers_.
            PointerState p = it->second;
            pointers_.erase(it);
            PointerEvent e{a.pointerId, a.position, p.pressPosition, a.position - p.last};
            if (p.dragging) {
                if (p.dragNode) guard(*p.drag, "onEndDrag", [&] { p.drag->onEndDrag(e); });
                return;
            }
            // The release point is resolved through clickHandler() again, so letting go over
            // another child of the same button still clicks. The node is checked once more after
            // onPointerUp, which may have destroyed it.
            if (p.press && p.pressNode) {
                guard(*p.press, "onPointerUp", [&] { p.press->onPointerUp(e); });
                // A click when released over the same control.
                if (p.pressNode && clickHandler(raycast(a.position)) == p.press)
                    guard(*p.press, "onPointerClick", [&] { p.press->onPointerClick(e); });
            }
            return;
        }
    }
}

// --- drawing and hits ---

void SceneManager::collect(Node& n, const WorldMap& parentMap, const Rect& parentRect, float alpha, bool blocks, bool clipped,
                           const Rect& clip, int order, std::vector<DrawItem>& out) const {
    if (!n.activeInHierarchy()) return;
    Rect rect;
    WorldMap map = parentMap;
    // A root with a Canvas supplies its own rectangle and scale; any other node is placed by its
    // transform inside the parent's rectangle.
    if (const Canvas* root = n.parent() ? nullptr : n.getComponent<Canvas>()) {
        rect = root->rootRect();
        map = root->rootMap();
    } else {
        Vec2 pivotPos;
        rect = n.transform_.rectIn(parentRect, &pivotPos);
        map = parentMap.child(pivotPos, n.transform_.localScale);
    }
    const Rect world = map.apply(rect);
    // Groups and sorting are settled before any item is made, so they apply to graphics on the
    // same node whatever the order of its components.
    for (const auto& c : n.components_) {
        if (!c->enabled()) continue;
        if (c->kind() == ComponentKind::CanvasGroup) {
            auto* g = static_cast<const CanvasGroup*>(c.get());
            // Group alphas multiply: 0.5 inside 0.5 gives 0.25. With ignoreParentGroups the inner
            // 0.5 stands alone. Blocking can only be turned off on the way down;
            // ignoreParentGroups does not bring it back.
            alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
            if (!g->blocksRaycasts) blocks = false;
        } else if (c->kind() == ComponentKind::Canvas) {
            auto* cv = static_cast<const Canvas*>(c.get());
            if (!n.parent() || cv->overrideSorting) order = cv->sortingOrder;
        }
    }
    for (const auto& c : n.components_) {
        if (!c->enabled()) continue;
        const Image* img = c->kind() == ComponentKind::Image ? static_cast<const Image*>(c.get()) : nullptr;
        const Text* txt = c->kind() == ComponentKind::Text ? static_cast<const Text*>(c.get()) : nullptr;
        if (!img && !txt) continue;
        DrawItem item;
        item.node = &n;
        item.image = img;
        item.text = txt;
        item.graphic = img ? static_cast<const Graphic*>(img) : static_cast<const Graphic*>(txt);
        item.world = world;
        item.scale = map.scale;
        item.alpha = alpha;
        item.clipped = clipped;
        item.clip = clip;
        item.hittable = blocks && item.graphic->raycastTarget;
        item.sortingOrder = order;
        out.push_back(item);
    }
    // A mask clips its children but not its own graphic, which was added above with the outer
    // clip. Nested masks narrow the area: 0 to 100 met by 50 to 200 leaves 50 to 100.
    Rect childClip = clip;
    bool childClipped = clipped;
    if (n.getComponent<Mask>()) {
        childClip = clipped ? clip.intersect(world) : world;
        childClipped = true;
    }
    // Alpha, blocking, clip and order are passed by value, so a branch's changes do not reach its
    // siblings.
    for (std::size_t i = 0; i < n.children_.size(); ++i)
        collect(*n.children_[i], map, rect, alpha, blocks, childClipped, childClip, order, out);
}

std::vector<DrawItem> SceneManager::drawList() const {
    std::vector<DrawItem> out;
    const WorldMap identity;
    auto walk = [&](const Scene& s) {
        if (!s.live()) return;
        for (const auto& r : s.roots_) collect(*r, identity, kCanvas, 1.f, true, false, kCanvas, 0, out);
    };
    for (const auto& s : scenes_) walk(*s);
    walk(*keep_);
    // The sort must be stable: equal orders keep the walk's sequence, parents before children and
    // the kept scene last. Items A, B, C with orders 0, 1, 0 are drawn A, C, B.
    std::stable_sort(out.begin(), out.end(), [](const DrawItem& a, const DrawItem& b) { return a.sortingOrder < b.sortingOrder; });
    return out;
}

// Searches the draw list from the end, so the topmost graphic wins. Graphics that are not hittable
// let the point through, as do those whose mask cuts it off, but a fully transparent one can still
// be hit. Each call rebuilds the list, so the answer reflects changes made by earlier handlers in
// the same frame.
Node* SceneManager::raycast(Vec2 p) const {
    const std::vector<DrawItem> items = drawList();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!it->hittable) continue;
        if (it->clipped && !it->clip.contains(p)) continue;
        if (it->world.contains(p)) return it->node;
    }
    return nullptr;
}

}  // namespace zorvex::scene
