#pragma once
// Scenes and the per-frame work of the scene graph: life-cycle calls, input dispatch with hit
// testing, layout, queued destruction, scene loading, and the sorted list of what to draw.
//
// One SceneManager is current at a time (the game's static controllers reach it through
// SceneManager::current()); tests make their own. Its phases are meant to be called by the
// engine's frame loop in this order: processInput, update, lateUpdate, endOfFrame.
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene/components.h"
#include "platform/scene/input.h"
#include "platform/scene/node.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zorvex::scene {

enum class LoadMode { Single, Additive };

class Scene {
public:
    Scene(std::string name, SceneManager* manager) : name_(std::move(name)), manager_(manager) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    // Loaded and activated: its nodes are live and get life-cycle calls.
    bool live() const { return live_; }
    const std::vector<std::unique_ptr<Node>>& roots() const { return roots_; }
    Node& addRoot(std::unique_ptr<Node> root);
    Node& createRoot(std::string name);
    std::unique_ptr<Node> removeRoot(Node* root);
    Node* findRoot(std::string_view name) const;
    // "Root/Child/Leaf", starting with a root's name; nullptr when missing.
    Node* find(std::string_view path) const;
    // The file it was read from (empty for scenes made in code).
    const std::string& source() const { return source_; }
    void setSource(std::string file) { source_ = std::move(file); }
    SceneManager* manager() const { return manager_; }

private:
    friend class SceneManager;
    void setLive(bool live);
    std::string name_;
    SceneManager* manager_;
    std::vector<std::unique_ptr<Node>> roots_;
    bool live_ = false;
    std::string source_;
};

// A background scene load. Progress stops at 0.9 while allowSceneActivation is false.
class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool failed() const { return failed_; }
    bool allowSceneActivation = true;
    const std::string& sceneName() const { return name_; }
    LoadMode mode() const { return mode_; }
    Signal<AsyncOperation&> completed;

private:
    friend class SceneManager;
    std::string name_;
    LoadMode mode_ = LoadMode::Single;
    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
    std::unique_ptr<Scene> staged_;
};

// One thing to draw, in drawing order.
struct DrawItem {
    Node* node = nullptr;
    const Image* image = nullptr;  // exactly one of image / text is set
    const Text* text = nullptr;
    const Graphic* graphic = nullptr;
    Rect world;        // canvas rectangle (with scale)
    Vec2 scale{1, 1};  // accumulated scale, for text and borders
    float alpha = 1;   // opacity of the groups above (times the colour's own alpha when drawn)
    bool clipped = false;
    Rect clip;
    bool hittable = false;  // a raycast target the groups let hits through to
    int sortingOrder = 0;
};

class SceneManager {
public:
    SceneManager();
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // The most recently made manager still alive (nullptr when none).
    static SceneManager* current();
    // The current manager's frame time; a 60 Hz frame when none runs (a component driven by hand).
    static double currentFrameTime();

    // --- scenes ---
    // Reads a scene by name into `scene` (roots added); false after logging the error. The
    // default reads assets/layouts/<name>.json.
    using SceneSource = std::function<bool(const std::string& name, Scene& scene)>;
    void setSceneSource(SceneSource source) { source_ = std::move(source); }

    Scene& createScene(std::string name);   // empty and live at once
    Scene& activeScene();
    void setActiveScene(Scene& scene) { active_ = &scene; }
    Scene* findScene(std::string_view name) const;
    std::vector<Scene*> scenes() const;
    Scene& dontDestroyOnLoadScene() { return *keep_; }

    // Loads at the end of this frame; Single unloads every other scene (except kept objects).
    std::shared_ptr<AsyncOperation> loadScene(std::string name, LoadMode mode = LoadMode::Single);
    // The same, in the background: read during the next end of frame (progress 0.9), activated
    // at an end of frame once allowSceneActivation is true. A held load does not keep later
    // loads waiting.
    std::shared_ptr<AsyncOperation> loadSceneAsync(std::string name, LoadMode mode = LoadMode::Additive);
    // Unloads at the end of this frame; false when no such scene is loaded.
    bool unloadScene(std::string_view name);
    // Keeps a root node (and all it holds) across scene loads.
    void dontDestroyOnLoad(Node& node);

    Signal<Scene&, LoadMode> sceneLoaded;
    Signal<Scene&> sceneUnloaded;

    // Path lookup across loaded scenes: "Root/Child" (first root of that name wins).
    Node* find(std::string_view path) const;
    Node& require(std::string_view path) const;

    // --- frame phases ---
    void processInput();
    void update(double deltaTime);
    void lateUpdate();
    void endOfFrame();
    // Plugs the four phases into an engine's frame loop (until detach() or destruction).
    void attach(Engine& engine);
    void detach() { passes_.clear(); }
    // All four in order (for code that runs without the engine).
    void tick(double deltaTime);
    double time() const { return time_; }
    double deltaTime() const { return deltaTime_; }
    std::uint64_t frameCount() const { return frames_; }

    // --- input ---
    void queueInput(InputAction action) { inputQueue_.push_back(std::move(action)); }
    void pointerDown(Vec2 p, int id = 0) { queueInput({InputAction::Kind::PointerDown, id, p, Key::Back, {}}); }
    void pointerMove(Vec2 p, int id = 0) { queueInput({InputAction::Kind::PointerMove, id, p, Key::Back, {}}); }
    void pointerUp(Vec2 p, int id = 0) { queueInput({InputAction::Kind::PointerUp, id, p, Key::Back, {}}); }
    void keyDown(Key k) { queueInput({InputAction::Kind::KeyDown, 0, {}, k, {}}); }
    void textInput(std::string utf8) { queueInput({InputAction::Kind::Text, 0, {}, Key::Back, std::move(utf8)}); }
    // A mouse wheel over a point: the scroll view under it moves its content by delta.
    void scroll(Vec2 at, Vec2 delta) { queueInput({InputAction::Kind::Scroll, 0, at, Key::Back, {}, delta}); }

    // What happened in this frame's input phase.
    bool keyDownThisFrame(Key k) const;
    bool pointerPressedThisFrame() const { return pressedThisFrame_; }
    bool pointerHeld() const;
    Vec2 pointerPosition() const { return lastPointer_; }
    InputField* focusedField() const;
    void setFocus(InputField* field);

    // --- ambient motion ---
    // Ambient motion (tweens marked ambient: the drifting background shapes) moves in steps of
    // 1 / ambientRate seconds, and stops once the player has left the screen alone for
    // ambientIdlePause seconds; the next input starts it again where it stopped. An idle screen
    // so changes nothing and is not drawn again; a slow drift at a low rate costs a few redraws
    // a second instead of one a frame. 0 for the rate: every frame.
    double ambientRate = 5;
    double ambientIdlePause = 20;
    // Seconds since the last input of any kind (pointer, key, text, wheel).
    double idleSeconds() const { return time_ - lastInputTime_; }
    bool ambientPaused() const { return ambientIdlePause > 0 && idleSeconds() >= ambientIdlePause; }
    // Screen pixels per reference unit of the window showing the scenes (0 when none, headless):
    // slow ambient drift moves in whole pixels, so a step that would move a shape by less than
    // one changes nothing on screen and is not drawn.
    float pixelsPerUnit = 0;

    // --- drawing and hits ---
    // Everything visible, in drawing order (sorting order, then hierarchy).
    std::vector<DrawItem> drawList() const;
    // The topmost hittable graphic's node at a canvas point, or nullptr.
    Node* raycast(Vec2 p) const;
    // The nearest component at or above a node that takes clicks / drags.
    static Component* clickHandler(Node* hit);
    static Component* dragHandler(Node* hit);

    // --- life ---
    void queueDestroy(Node& node);
    // Runs a life-cycle call and logs what it throws instead of letting it out.
    template <class F>
    static void guard(Component& c, const char* phase, F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            reportFailure(c, phase, e.what());
        } catch (...) {
            reportFailure(c, phase, "unknown exception");
        }
    }
    static void teardown(Node& node);

private:
    struct PointerState {
        bool down = false;
        Vec2 pressPosition;
        Vec2 last;
        Node::Handle pressNode;
        Component* press = nullptr;
        Node::Handle dragNode;
        Component* drag = nullptr;
        bool dragging = false;
    };
    static void reportFailure(Component& c, const char* phase, const char* what);
    void dispatch(const InputAction& a);
    void collect(Node& n, const WorldMap& parentMap, const Rect& parentRect, float alpha, bool blocks, bool clipped,
                 const Rect& clip, int order, std::vector<DrawItem>& out) const;
    void collectComponents(std::vector<Component*>& out) const;
    void runSceneOperations();
    void unloadNow(Scene* scene);
    bool readScene(AsyncOperation& op);
    void activate(AsyncOperation& op);
    Scene& addScene(std::unique_ptr<Scene> scene);

    SceneManager* previous_ = nullptr;
    std::vector<PassToken> passes_;
    SceneSource source_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> keep_;
    Scene* active_ = nullptr;
    std::vector<std::shared_ptr<AsyncOperation>> loads_;
    std::vector<std::string> unloads_;
    std::vector<Node::Handle> destroyQueue_;
    std::deque<InputAction> inputQueue_;
    std::map<int, PointerState> pointers_;
    std::vector<Key> keysThisFrame_;
    bool pressedThisFrame_ = false;
    Vec2 lastPointer_;
    Node::Handle focusNode_;
    InputField* focus_ = nullptr;
    double time_ = 0;
    double lastInputTime_ = 0;
    double deltaTime_ = 0;
    std::uint64_t frames_ = 0;
};

inline constexpr float kDragThreshold = 20.f;  // reference units a press moves before it drags

}  // namespace zorvex::scene
