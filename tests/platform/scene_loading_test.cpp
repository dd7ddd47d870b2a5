// Layout files, prefabs, the controller registry and scene loading.
#include "platform/log.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"
#include "platform/scene/layout_file.h"
#include "platform/scene/scene_manager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>

namespace zorvex::scene {
namespace {

namespace fs = std::filesystem;

// A scratch asset folder, made current for the test and restored afterwards.
class AssetFolder {
public:
    // The process id and a counter make the folder name unique, both between test processes
    // running side by side and between folders made in one process. The old root is stored before
    // setRoot() replaces it.
    AssetFolder() : previous_(Resources::root()) {
        dir_ = fs::temp_directory_path() / ("zorvex-scene-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::create_directories(dir_ / "layouts" / "Prefabs");
        Resources::setRoot(dir_.string());
    }
    // Uses the remove_all overload that reports through an error code, because an exception
    // leaving a destructor would end the whole test run.
    ~AssetFolder() {
        Resources::setRoot(previous_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Paths are relative to layouts, where only the Prefabs subfolder exists. An existing file is
    // overwritten, and the temporary stream closes at the end of the statement, so the text is on
    // disk before the next line runs.
    void write(const std::string& relative, const std::string& text) {
        std::ofstream(dir_ / "layouts" / relative) << text;
    }

private:
    static inline int counter_ = 0;
    fs::path dir_;
    std::string previous_;
};

// Relies on configure() running before awake(): the first stores the greeting from the layout, the
// second writes it into the child named Label, so the label's text shows whether both ran in that
// order.
class Greeter : public Behaviour {
public:
    std::string greeting;
    Text* label = nullptr;
    void configure(const json& values) override { greeting = values.has("greeting") ? values.getString("greeting") : "hi"; }
    void awake() override {
        label = node().find("Label").getComponent<Text>();
        label->setText(greeting);
    }
};

TEST(SceneLayoutFile, NodesComponentsAndControllersComeFromTheFile) {
    // The type name has to be registered before a layout that uses it is read, or it would count
    // as an unknown component.
    ComponentRegistry::addController<Greeter>("Greeter");
    AssetFolder assets;
    assets.write("hello.json", R"({"roots": [{
        "name": "Canvas", "components": [{"type": "Canvas", "sortingOrder": 3}],
        "children": [{
            "name": "Panel", "rect": {"anchor": "top", "pivot": [0.5, 1], "pos": [0, -100], "size": [800, 600]},
            "components": [{"type": "Image", "sprite": "frame_white", "color": "#FF000080"},
                           {"type": "Greeter", "greeting": "hello"}],
            "children": [{"name": "Label", "components": [{"type": "Text", "fontSize": 60, "alignment": "MiddleCenter",
                                                           "outline": {"color": "#000000", "width": 6}}]},
                         {"name": "Off", "active": false, "components": [{"type": "Button", "enabled": false}]}]
        }]}]})");
    SceneManager scenes;
    std::vector<std::string> loaded;
    EventToken t = scenes.sceneLoaded.subscribe([&](Scene& s, LoadMode) { loaded.push_back(s.name()); });
    scenes.loadScene("hello");
    // loadScene() only requests the load; the scene comes in during the next tick.
    scenes.tick(1 / 60.);
    EXPECT_EQ(loaded, (std::vector<std::string>{"hello"}));
    Node& panel = scenes.require("Canvas/Panel");
    // The panel hangs by its top centre from the canvas top: x is 540 - 400 = 140, the top edge is
    // 1920 - 100 = 1820, and the bottom edge is 1820 - 600 = 1220.
    EXPECT_EQ(panel.worldRect(), (Rect{140, 1220, 800, 600}));
    auto* img = panel.getComponent<Image>();
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->sprite, "frame_white");
    // The last two hex digits of the colour are the alpha: 0x80 is 128 of 255.
    EXPECT_NEAR(img->color.a, 128 / 255.f, 1e-4);
    auto* label = panel.find("Label").getComponent<Text>();
    EXPECT_EQ(label->text(), "hello");  // the controller ran awake with its configured value
    EXPECT_TRUE(label->outline.enabled);
    EXPECT_EQ(label->outline.width, 6);
    // The node's active flag and the component's enabled flag are separate settings, and find()
    // returns the node even though it is inactive.
    EXPECT_FALSE(panel.find("Off").activeSelf());
    EXPECT_FALSE(panel.find("Off").getComponent<Button>()->enabled());
    EXPECT_EQ(scenes.require("Canvas").getComponent<Canvas>()->sortingOrder, 3);
}

struct BadLayout {
    const char* what;
    const char* text;
    const char* expected;  // a fragment of the message
};

// Each row breaks a layout in one way and expects the log to say where: the path runs from the
// root down, such as A/B, followed by the component and property at fault.
TEST(SceneLayoutFile, ErrorsNameTheFileAndTheNodePath) {
    const BadLayout cases[] = {
        {"unknown component", R"({"roots": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Sparkle"}]}]}]})",
         "bad.json: node 'A/B': unknown component type \"Sparkle\""},
        {"value of the wrong kind", R"({"roots": [{"name": "A", "components": [{"type": "Text", "fontSize": "big"}]}]})",
         "node 'A': Text.fontSize: expected a number, got _string"},
        {"misspelt property", R"({"roots": [{"name": "A", "components": [{"type": "Image", "colour": "#fff"}]}]})",
         "node 'A': Image.unknown property 'colour'"},
        {"bad colour", R"({"roots": [{"name": "A", "components": [{"type": "Image", "color": "#12"}]}]})",
         "Image.color: not a colour"},
        {"bad vector", R"({"roots": [{"name": "A", "rect": {"pos": [1]}}]})", "node 'A': rect.pos: expected [x, y]"},
        {"bad enum", R"({"roots": [{"name": "A", "components": [{"type": "InputField", "contentType": "Phone"}]}]})",
         "InputField.contentType: unknown content type \"Phone\""},
        {"missing prefab", R"({"roots": [{"name": "A", "children": [{"name": "Row", "prefab": "Prefabs/Nowhere"}]}]})",
         "node 'A/Row': prefab: \"Prefabs/Nowhere\" could not be loaded"},
        {"broken JSON", R"({"roots": [{"name": "A",]})", "bad.json: not valid JSON"},
        {"not a scene", R"({"nodes": []})", "a scene file is"},
    };
    AssetFolder assets;
    for (const BadLayout& c : cases) {
        SCOPED_TRACE(c.what);
        assets.write("bad.json", c.text);
        // The manager and the log capture are new for each row, so neither a scene nor a message
        // from an earlier row can make a later one pass.
        SceneManager scenes;
        LogCapture log;
        auto op = scenes.loadScene("bad");
        scenes.tick(1 / 60.);
        // A failed load is also done, so code that waits for isDone() has to ask failed() before
        // using the scene.
        EXPECT_TRUE(op->isDone());
        EXPECT_TRUE(op->failed());
        EXPECT_TRUE(log.containsText(c.expected)) << (log.lines().empty() ? "(no log)" : log.lines().front().text);
        EXPECT_EQ(scenes.findScene("bad"), nullptr);
    }
    SceneManager scenes;
    LogCapture log;
    scenes.loadScene("absent");
    scenes.tick(1 / 60.);
    EXPECT_TRUE(log.containsText("layouts/absent.json: scene file not found"));
    // Resource names may not climb out of the asset folder: the load gives null and logs the
    // reason.
    EXPECT_EQ(Resources::load("../../etc/passwd"), nullptr);
    EXPECT_TRUE(log.containsText("is not a plain resource name"));
}

// Two of the four files are broken, one of them in the Prefabs subfolder, so the check has to
// descend into folders and carry on after the first error.
TEST(SceneLayoutFile, CheckingAFolderReportsEveryBrokenFile) {
    AssetFolder assets;
    assets.write("good.json", R"({"roots": [{"name": "A"}]})");
    assets.write("Prefabs/Good.json", R"({"root": {"name": "P", "components": [{"type": "Button"}]}})");
    assets.write("Prefabs/Typo.json", R"({"root": {"name": "P", "components": [{"type": "Buton"}]}})");
    assets.write("broken.json", R"({"roots": [{"name": "A", "rect": {"size": "big"}}]})");
    const std::vector<std::string> errors = checkLayoutFiles(Resources::root() + "/layouts");
    // Stops the test here if the count is off, since the next lines index into the list. They also
    // fix the order: Prefabs/Typo.json comes before broken.json.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Typo.json: node 'P': unknown component type \"Buton\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("broken.json: node 'A': rect.size: expected [x, y]"), std::string::npos) << errors[1];
}

// A controller that binds two children: a required label and an optional badge.
class Badged : public Behaviour {
public:
    // A path below the controller's node and the component expected there. The third value of
    // kBadge marks that child as optional.
    static constexpr BoundChild kLabel{"Label", "Text"};
    static constexpr BoundChild kBadge{"Panel/Badge", "Image", true};
    // Lists the same children that awake() binds. Keep the two in step, so that what the folder
    // check reports matches what fails when the scene is loaded.
    static constexpr std::array kBoundChildren{kLabel, kBadge};
    Color tint;
    // A missing tint is accepted and leaves the colour as it was. "type" is passed to finish()
    // because every component entry carries that key, and it is not a value of this controller.
    void configure(const json& values) override {
        LayoutValues v(values, LayoutContext::current());
        v.color("tint", tint);
        v.finish({"type"});
    }
    void awake() override {
        bindChild(kLabel);
        bindChild(kBadge);
    }
};

// Runs each layout through both the folder check and a real load, which must agree on the broken
// ones.
TEST(SceneLayoutFile, ControllersDeclareTheChildrenTheyBindAndTheCheckFindsTheMissingOnes) {
    ComponentRegistry::addController<Badged>("Badged");
    struct Case {
        const char* children;
        const char* problem;  // nullptr: the layout is sound
    };
    // The first row leaves out the optional badge and is sound. The last row has the badge without
    // an Image and is not: an optional child may be absent, but if it is there it must carry the
    // right component.
    const Case cases[] = {
        {R"([{"name": "Label", "components": [{"type": "Text"}]}])", nullptr},
        {R"([{"name": "Label", "components": [{"type": "Text"}]},
             {"name": "Panel", "children": [{"name": "Badge", "components": [{"type": "Image"}]}]}])", nullptr},
        {R"([])", "node 'Screen': Badged binds \"Label\", which is missing"},
        {R"([{"name": "Label", "components": [{"type": "Image"}]}])", "node 'Screen': Badged binds \"Label\" as Text, which it does not carry"},
        {R"([{"name": "Label", "components": [{"type": "Text"}]}, {"name": "Panel", "children": [{"name": "Badge"}]}])",
         "Badged binds \"Panel/Badge\" as Image, which it does not carry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.children);
        AssetFolder assets;
        // The row supplies only the children array; the text around it opens and closes the Screen
        // node and the roots list.
        assets.write("screen.json", std::string(R"({"roots": [{"name": "Screen", "components": [{"type": "Badged"}], "children": )") +
                                        c.children + "}]}");
        const std::vector<std::string> errors = checkLayoutFiles(Resources::root() + "/layouts");
        if (!c.problem) {
            // The message after << is evaluated only when the expectation fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(errors.empty()) << errors.front();
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("screen.json: "), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.problem), std::string::npos) << errors[0];
        // The controller refuses the same layout when it binds its children.
        SceneManager scenes;
        // Has to exist before the load, because the failure in awake is seen only through the log.
        LogCapture log;
        scenes.loadScene("screen");
        scenes.tick(1 / 60.);
        EXPECT_TRUE(log.containsText("Badged")) << "awake should have failed on the same child";
    }
}

TEST(SceneLayoutFile, ControllerValuesAreReadLikeComponentValuesWithNamedColours) {
    // Another test registers the same name, so registering a controller twice must be harmless
    // whichever test runs first.
    ComponentRegistry::addController<Badged>("Badged");
    addLayoutColor("TINT_TEST", Color::rgba8(1, 2, 3));
    // The %s is replaced by plain text search, not by a format function. The inserted tint brings
    // its own quotes, which lets a row pass a bare number such as 12.
    const char* screen = R"({"roots": [{"name": "Screen", "components": [{"type": "Badged", "tint": %s}],
                             "children": [{"name": "Label", "components": [{"type": "Text"}]}]}]})";
    auto layout = [screen](const std::string& tint) {
        std::string text(screen);
        text.replace(text.find("%s"), 2, tint);
        return text;
    };
    // Parsing directly, without a SceneManager, lets a bad value surface as a SceneError that can
    // be caught, instead of as a log line.
    auto roots = parseSceneLayout(layout("\"TINT_TEST\""), "screen.json");
    EXPECT_EQ(roots[0]->getComponent<Badged>()->tint, Color::rgba8(1, 2, 3));
    for (const auto& [tint, message] : std::vector<std::pair<std::string, std::string>>{
             {"\"TINT_NONE\"", "screen.json: node 'Screen': Badged.tint: not a colour: \"TINT_NONE\""},
             {"12", "screen.json: node 'Screen': Badged.tint: expected \"#RRGGBB[AA]\", a colour name or [r, g, b(, a)]"}}) {
        try {
            parseSceneLayout(layout(tint), "screen.json");
            // Reached only if parsing did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << tint << " was accepted";
        } catch (const SceneError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

// A node that names a prefab starts from it and then applies its own entries: First changes only
// the position, and Second adds a Badge child.
TEST(SceneLayoutFile, PrefabsLoadByNameAndNestInsideLayouts) {
    AssetFolder assets;
    assets.write("Prefabs/Row.json", R"({"root": {"name": "Row", "rect": {"size": [500, 90]},
        "components": [{"type": "Button"}], "children": [{"name": "Label", "components": [{"type": "Text", "text": "row"}]}]}})");
    assets.write("list.json", R"({"roots": [{"name": "List", "children": [
        {"name": "First", "prefab": "Prefabs/Row", "rect": {"pos": [0, 100]}},
        {"name": "Second", "prefab": "Prefabs/Row", "children": [{"name": "Badge"}]}]}]})");
    const Node* tmpl = Resources::load("Prefabs/Row");
    ASSERT_NE(tmpl, nullptr);
    // The same pointer comes back, so this is a shared template; nodes for use in a scene are made
    // with instantiate().
    EXPECT_EQ(Resources::load("Prefabs/Row"), tmpl);  // read once
    SceneManager scenes;
    scenes.loadScene("list");
    scenes.tick(1 / 60.);
    Node& first = scenes.require("List/First");
    EXPECT_EQ(first.find("Label").getComponent<Text>()->text(), "row");
    EXPECT_EQ(first.transform().anchoredPosition, (Vec2{0, 100}));
    EXPECT_EQ(first.transform().sizeDelta, (Vec2{500, 90}));  // the prefab's size stays
    EXPECT_NE(scenes.require("List/Second").findOptional("Badge"), nullptr);
    Node* made = Resources::instantiate("Prefabs/Row", &scenes.require("List"));
    ASSERT_NE(made, nullptr);
    // First and Second came from the file, and the new instance is the third child.
    EXPECT_EQ(made->parent()->childCount(), 3u);
}

// Scenes built in code, so loading can be followed frame by frame.
class SceneLoading : public ::testing::Test {
protected:
    // Replaces layout files with a source that gives every scene one root, named after it:
    // "splash" gets "splashRoot". The name "missing" reports failure. Each request is noted in
    // reads, and each finished load in events, with a "+" for additive ones.
    void SetUp() override {
        scenes.setSceneSource([this](const std::string& name, Scene& scene) {
            reads.push_back(name);
            if (name == "missing") return false;
            scene.createRoot(name + "Root");
            return true;
        });
        loadedToken = scenes.sceneLoaded.subscribe([this](Scene& s, LoadMode m) {
            events.push_back(s.name() + (m == LoadMode::Additive ? "+" : ""));
        });
    }
    SceneManager scenes;
    std::vector<std::string> reads, events;
    EventToken loadedToken;
};

TEST_F(SceneLoading, AdditiveLoadHeldBackStopsAtNinetyPercent) {
    scenes.loadScene("splash");
    scenes.tick(0.016);
    auto op = scenes.loadSceneAsync("main_menu", LoadMode::Additive);
    // Set before the first tick, so the scene cannot come in before it is held back.
    op->allowSceneActivation = false;
    EXPECT_EQ(op->progress(), 0);
    // Several ticks show that the load stays at 0.9 and does not read its source again while it
    // waits.
    for (int i = 0; i < 5; ++i) scenes.tick(0.016);
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(scenes.find("main_menuRoot"), nullptr);  // read but not in
    EXPECT_EQ(reads, (std::vector<std::string>{"splash", "main_menu"}));  // read once
    // The dialog scene still comes in while the menu waits.
    auto popup = scenes.loadSceneAsync("popup_window", LoadMode::Additive);
    scenes.tick(0.016);
    EXPECT_TRUE(popup->isDone());
    EXPECT_NE(scenes.find("popup_windowRoot"), nullptr);
    EXPECT_FALSE(op->isDone());
    bool completed = false;
    // Stores isDone() as seen inside the handler, so the flag becomes true only if the operation
    // is already done when completed is raised.
    EventToken t = op->completed.subscribe([&](AsyncOperation& o) { completed = o.isDone(); });
    op->allowSceneActivation = true;
    scenes.tick(0.016);
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(completed);
    EXPECT_FLOAT_EQ(op->progress(), 1.f);
    EXPECT_NE(scenes.find("main_menuRoot"), nullptr);
    EXPECT_NE(scenes.find("splashRoot"), nullptr);  // additive: the first scene stays
    // The order is that of activation, not of the requests: the popup was asked for after the menu
    // but came in first.
    EXPECT_EQ(events, (std::vector<std::string>{"splash", "popup_window+", "main_menu+"}));
    // True means that a scene of that name was there to unload; its nodes are checked after the
    // next tick. The second call finds no such scene and returns false.
    EXPECT_TRUE(scenes.unloadScene("splash"));
    scenes.tick(0.016);
    EXPECT_EQ(scenes.find("splashRoot"), nullptr);
    EXPECT_FALSE(scenes.unloadScene("splash"));
}

TEST_F(SceneLoading, SingleLoadReplacesScenesButKeepsDontDestroyOnLoadObjects) {
    scenes.loadScene("splash");
    scenes.tick(0.016);
    Node& service = scenes.activeScene().createRoot("PopupWindowControl");
    scenes.dontDestroyOnLoad(service);
    // Handles are used because a plain reference to a destroyed node could not be tested; a handle
    // turns false once its node is gone.
    Node::Handle serviceHandle = service.handle();
    Node::Handle splash = scenes.require("splashRoot").handle();
    scenes.loadScene("offline_game");
    scenes.tick(0.016);
    EXPECT_FALSE(splash);
    EXPECT_TRUE(serviceHandle);
    EXPECT_TRUE(serviceHandle->activeInHierarchy());
    EXPECT_EQ(scenes.find("PopupWindowControl"), serviceHandle.get());
    EXPECT_EQ(scenes.activeScene().name(), "offline_game");
    // The kept object can still be found, yet only the new scene is counted, so whatever holds
    // such objects does not show up in scenes().
    EXPECT_EQ(scenes.scenes().size(), 1u);
}

TEST_F(SceneLoading, AFailedLoadIsReportedAndChangesNothing) {
    scenes.loadScene("splash");
    scenes.tick(0.016);
    LogCapture log;
    auto op = scenes.loadScene("missing");
    // The failure becomes known during the tick, before the old scene is given up, which is why
    // splash survives a load that would have replaced it.
    scenes.tick(0.016);
    EXPECT_TRUE(op->failed());
    EXPECT_TRUE(op->isDone());
    EXPECT_NE(scenes.find("splashRoot"), nullptr);  // the single load did not unload anything
    EXPECT_TRUE(log.contains(LogLevel::Error, "scene 'missing' could not be loaded"));
}

}  // namespace
}  // namespace zorvex::scene
