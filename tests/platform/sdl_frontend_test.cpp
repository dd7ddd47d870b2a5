// The desktop backend: headless screenshots through the software renderer, real-font text
// fitting, and the window's input mapping (SDL's dummy video driver, no display needed).
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/scene/automation.h"
#include "platform/scene/layout_file.h"
#include "platform/scene/pictures.h"
#include "platform/sdl/desktop_window.h"
#include "platform/sdl/screenshot.h"
#include "platform/sim/headless_ui.h"
#include "tools/zorvex-view/demo_control.h"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

namespace zorvex::sdl {
namespace {

using scene::Vec2;

scene::Color at(SDL_Surface* s, int x, int y) {
    Uint8 r, g, b, a;
    const Uint32 p = static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
    SDL_GetRGBA(p, s->format, &r, &g, &b, &a);
    return scene::Color::rgba8(r, g, b, a);
}

bool near(scene::Color a, scene::Color b, float tolerance = 0.04f) {
    return std::fabs(a.r - b.r) < tolerance && std::fabs(a.g - b.g) < tolerance && std::fabs(a.b - b.b) < tolerance;
}

class SdlDemo : public ::testing::Test {
protected:
    SdlDemo() : engine(clock), ui(engine) {
        scene::Resources::setRoot(std::string(ZORVEX_SOURCE_DIR) + "/assets");
        view::DemoControl::registerType();
        ui.scenes().loadScene("demo");
        ui.automation().frames(2);
        ui.automation().advance(0.5);  // the panel's scale-in
    }
    ~SdlDemo() override { scene::Resources::setRoot("assets"); }
    SimClock clock;
    Engine engine;
    sim::HeadlessUi ui;
};

TEST_F(SdlDemo, ScreenshotHasTheSizeAskedForAndShowsThePanel) {
    const auto file = std::filesystem::temp_directory_path() / ("zorvex-shot-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(saveScreenshot(ui.scenes(), file.string(), 540, 960));
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->w, 540);
    EXPECT_EQ(loaded->h, 960);
    SDL_FreeSurface(loaded);
    std::filesystem::remove(file);

    // Wider than the canvas: bars on both sides, the panel's cyan in the middle of an empty
    // stretch of it, the backdrop's blue outside the panel.
    SDL_Surface* s = renderToSurface(ui.scenes(), 700, 960);
    ASSERT_NE(s, nullptr);
    SceneRenderer::View v = SceneRenderer::fit(700, 960);
    EXPECT_FLOAT_EQ(v.offsetX, 80);
    auto pixelOf = [&](Vec2 canvas) {
        return at(s, static_cast<int>(v.offsetX + canvas.x * v.scale), static_cast<int>((scene::kReferenceHeight - canvas.y) * v.scale));
    };
    const scene::Rect title = ui.automation().find("Canvas/Panel/Title").worldRect();
    const scene::Rect frame = ui.automation().find("Canvas/Panel/Frame").worldRect();
    EXPECT_TRUE(near(at(s, 10, 480), scene::Color{0.03f, 0.07f, 0.16f, 1}));              // letterbox
    EXPECT_TRUE(near(pixelOf({15, 1000}), scene::Color::rgba8(0x0E, 0x3A, 0x7A), 0.08f));  // backdrop, outside the panel
    EXPECT_TRUE(near(pixelOf({120, (title.y + frame.yMax()) / 2}), scene::Color::rgba8(50, 195, 248), 0.08f));  // panel
    // The title is drawn: white and outline pixels where its letters are.
    int white = 0;
    for (int x = 0; x < s->w; ++x) {
        const scene::Color c = at(s, x, static_cast<int>((scene::kReferenceHeight - title.center().y) * v.scale));
        white += c.r > 0.95f && c.g > 0.95f && c.b > 0.95f;
    }
    EXPECT_GT(white, 20);
    SDL_FreeSurface(s);
}

TEST_F(SdlDemo, ScreenshotOptionSavesAfterTheGivenFramesAndQuits) {
    const char* argv[] = {"zorvex", "--after", "12", "--screenshot", "shot.png"};
    std::string file;
    int after = 0;
    ASSERT_TRUE(ScreenshotAfter::parse(5, argv, file, after));
    EXPECT_EQ(file, "shot.png");
    EXPECT_EQ(after, 12);
    const char* plain[] = {"zorvex", "--server", "http://127.0.0.1:1"};
    EXPECT_FALSE(ScreenshotAfter::parse(3, plain, file, after));

    const auto path = std::filesystem::temp_directory_path() / ("zorvex-after-" + std::to_string(::getpid()) + ".png");
    ScreenshotAfter shot(engine, ui.scenes(), path.string(), 12, 270, 480);
    for (int i = 0; i < 11; ++i) engine.tick(1 / 60.);
    EXPECT_FALSE(shot.done());
    EXPECT_FALSE(engine.quitRequested());
    engine.tick(1 / 60.);
    EXPECT_TRUE(shot.saved());
    EXPECT_TRUE(engine.quitRequested());
    EXPECT_TRUE(std::filesystem::exists(path));
    std::filesystem::remove(path);
}

TEST_F(SdlDemo, TextFitsWithTheRealFontToo) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(r, nullptr);
    {
        SceneRenderer renderer(r);  // installs the real font's metrics while it lives
        ASSERT_TRUE(renderer.ok());
        std::vector<scene::Text*> texts;
        ui.automation().find("Canvas").getComponentsInChildren(texts, false);
        for (scene::Text* t : texts) {
            if (t->node().activeInHierarchy()) {
                EXPECT_TRUE(t->fitsBox()) << t->node().path();
            }
        }
        // The table used headless agrees with the real font to within a few percent.
        sim::TableFontMetrics table;
        const float real = renderer.metrics().measure("Spin a number, then place it so", 46, false, false);
        EXPECT_NEAR(table.measure("Spin a number, then place it so", 46, false, false) / real, 1.0, 0.03);
    }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
}

// The window keeps its picture and paints only what changed: after every kind of change the
// kept picture equals one drawn whole.
TEST_F(SdlDemo, PaintingOnlyTheChangesGivesTheWholePicture) {
    const int w = 540, h = 960;
    SDL_Surface* kept = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* whole = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* rk = SDL_CreateSoftwareRenderer(kept);
    SDL_Renderer* rw = SDL_CreateSoftwareRenderer(whole);
    ASSERT_TRUE(rk && rw);
    {
        SceneRenderer incremental(rk);
        SceneRenderer full(rw);
        // Pixels that differ by more than a rounding (a part painted alone samples a scaled
        // picture from a slightly different start than the whole, off by one level at most).
        auto differing = [&] {
            int n = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const Uint32 a = static_cast<Uint32*>(kept->pixels)[y * (kept->pitch / 4) + x];
                    const Uint32 b = static_cast<Uint32*>(whole->pixels)[y * (whole->pitch / 4) + x];
                    for (int shift = 0; shift < 24; shift += 8) {
                        if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > 2) {
                            ++n;
                            break;
                        }
                    }
                }
            return n;
        };
        scene::Node& canvas = ui.automation().find("Canvas");
        scene::Text* title = canvas.find("Panel/Title").getComponent<scene::Text>();
        ASSERT_NE(title, nullptr);
        struct Step {
            const char* what;
            std::function<void()> change;
            bool partial;  // only a part of the picture is painted again
        };
        const std::vector<Step> steps = {
            {"first picture", [] {}, false},
            {"nothing changed", [] {}, true},
            {"the shapes drift", [&] { ui.automation().advance(0.4); }, true},
            {"a text changes", [&] { title->setText("A much longer title than before"); }, true},
            {"a button goes", [&] { canvas.find("Panel/Buttons/Challenge").setActive(false); }, true},
            {"it comes back", [&] { canvas.find("Panel/Buttons/Challenge").setActive(true); }, true},
            {"a frame moves", [&] { canvas.find("Panel/Frame").transform().anchoredPosition.y -= 37; }, true},
        };
        for (const Step& step : steps) {
            step.change();
            ui.automation().frames(1);
            const float share = incremental.drawChanges(ui.scenes(), false);
            full.draw(ui.scenes());
            SDL_RenderPresent(rk);
            SDL_RenderPresent(rw);
            EXPECT_EQ(differing(), 0) << step.what;
            if (step.partial) {
                EXPECT_LT(share, 0.6f) << step.what;
            }
        }
    }
    SDL_DestroyRenderer(rk);
    SDL_DestroyRenderer(rw);
    SDL_FreeSurface(kept);
    SDL_FreeSurface(whole);
}

// A picture the game gets while it runs (a downloaded portrait) is drawn by name, and drawn
// again when it is replaced.
TEST(SdlPictures, PicturesMadeAtRunTimeAreDrawnAndReplaced) {
    scene::SceneManager scenes;
    scene::Node& root = scenes.createScene("Main").createRoot("Canvas");
    root.addComponent<scene::Canvas>();
    scene::Node* face = root.addChild("Face");
    face->transform().anchorMin = {0, 0};
    face->transform().anchorMax = {1, 1};
    face->transform().sizeDelta = {0, 0};
    face->addComponent<scene::Image>().sprite = "portrait:test";
    auto solid = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        auto p = std::make_shared<Picture>();
        p->width = p->height = 4;
        for (int i = 0; i < 16; ++i) p->rgba.insert(p->rgba.end(), {r, g, b, 255});
        return p;
    };
    scene::Pictures::setPixels("portrait:test", solid(255, 0, 0));
    scenes.tick(1 / 60.);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 54, 96, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(r, nullptr);
    {
        SceneRenderer renderer(r);
        const std::uint64_t before = SceneRenderer::signature(scenes);
        renderer.drawChanges(scenes, false);
        EXPECT_TRUE(near(at(surface, 27, 48), scene::Color::rgba8(255, 0, 0, 255)));
        scene::Pictures::setPixels("portrait:test", solid(0, 0, 255));
        EXPECT_NE(SceneRenderer::signature(scenes), before) << "a replaced picture is a new picture";
        renderer.drawChanges(scenes, false);
        EXPECT_TRUE(near(at(surface, 27, 48), scene::Color::rgba8(0, 0, 255, 255)));
    }
    scene::Pictures::setPixels("portrait:test", nullptr);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
}

// With whole pixels on (the window's software renderer), a fill whose edge falls inside a
// pixel column ends at the nearest pixel edge, as OpenGL's filtering shows it, not cut back
// to the column's left.
TEST(SdlWholePixels, EdgesRoundToTheNearestPixel) {
    struct Case {
        float left, right;  // canvas units; the 54 px wide surface shows 20 units a pixel
        int firstLit, firstDark;
    };
    const Case cases[] = {
        {0, 214, 0, 11},   // right edge at 10.7 px: column 10 is lit
        {0, 206, 0, 10},   // at 10.3 px: it stays dark
        {14, 214, 1, 11},  // left edge at 0.7 px: column 0 dark, 1 lit
        {6, 214, 0, 11},   // at 0.3 px: column 0 lit
    };
    for (const Case& c : cases) {
        scene::SceneManager scenes;
        scene::Node& root = scenes.createScene("Main").createRoot("Canvas");
        root.addComponent<scene::Canvas>();
        scene::Node* bar = root.addChild("Bar");
        bar->transform().anchorMin = {0, 0};
        bar->transform().anchorMax = {0, 1};
        bar->transform().pivot = {0, 0.5f};
        bar->transform().anchoredPosition = {c.left, 0};
        bar->transform().sizeDelta = {c.right - c.left, 0};
        bar->addComponent<scene::Image>().color = scene::Color{1, 1, 1, 1};
        scenes.tick(1 / 60.);
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 54, 96, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(r, nullptr);
        {
            SceneRenderer renderer(r);
            renderer.wholePixels = true;
            renderer.letterbox = scene::Color{0, 0, 0, 1};
            renderer.drawChanges(scenes, true);
            const scene::Color white{1, 1, 1, 1};
            for (int x = 0; x < 20; ++x) {
                const bool lit = x >= c.firstLit && x < c.firstDark;
                EXPECT_EQ(near(at(surface, x, 48), white), lit) << "bar " << c.left << ".." << c.right << ", column " << x;
            }
        }
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(surface);
    }
}

TEST(SdlWindow, MouseAndKeysReachTheScenesInCanvasCoordinates) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    SimClock clock;
    Engine engine(clock);
    scene::SceneManager scenes;
    scenes.attach(engine);
    DesktopWindow window(engine, scenes, {540, 960, "test", false});
    ASSERT_TRUE(window.ok());
    scene::Node& root = scenes.createScene("Main").createRoot("Canvas");
    root.addComponent<scene::Canvas>();
    scene::Node* b = root.addChild("Button");
    b->transform().anchorMin = b->transform().anchorMax = b->transform().pivot = {0, 1};  // top-left 200 x 200
    b->transform().sizeDelta = {200, 200};
    b->addComponent<scene::Image>();
    int clicks = 0;
    EventToken t = b->addComponent<scene::Button>().onClick.subscribe([&] { ++clicks; });

    auto mouse = [&](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = 0;
        e.button.x = x;
        e.button.y = y;
        window.handle(e);
        engine.tick(1 / 60.);
    };
    mouse(SDL_MOUSEBUTTONDOWN, 50, 50);  // window (50, 50) is canvas (100, 1820): on the button
    mouse(SDL_MOUSEBUTTONUP, 50, 50);
    EXPECT_EQ(clicks, 1);
    mouse(SDL_MOUSEBUTTONDOWN, 150, 50);  // canvas x 300: beside it
    mouse(SDL_MOUSEBUTTONUP, 150, 50);
    EXPECT_EQ(clicks, 1);

    SDL_Event esc{};
    esc.type = SDL_KEYDOWN;
    esc.key.keysym.sym = SDLK_ESCAPE;
    window.handle(esc);
    scenes.processInput();
    EXPECT_TRUE(scenes.keyDownThisFrame(scene::Key::Back));

    // An unchanged screen is not drawn again; a change is.
    auto& label = root.addChild("Label")->addComponent<scene::Text>();
    label.setText("one");
    for (int i = 0; i < 60; ++i) engine.tick(1 / 60.);  // the button's press motion settles
    const std::uint64_t drawn = window.framesDrawn();
    for (int i = 0; i < 30; ++i) engine.tick(1 / 60.);
    EXPECT_EQ(window.framesDrawn(), drawn);
    label.setText("two");
    engine.tick(1 / 60.);
    EXPECT_EQ(window.framesDrawn(), drawn + 1);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    window.handle(quit);
    EXPECT_TRUE(engine.quitRequested());
}

// A wide window with two screens side by side: the window reports its shape, and a click lands
// on the screen drawn under it, in that screen's own coordinates.
TEST(SdlWindow, AWideWindowMapsClicksToTheScreenUnderThem) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    SimClock clock;
    Engine engine(clock);
    scene::SceneManager scenes;
    scenes.attach(engine);
    DesktopWindow window(engine, scenes, {1600, 900, "test", false});
    ASSERT_TRUE(window.ok());
    SdlWindowShape shape(window.window());
    EXPECT_EQ(shape.width(), 1600);
    EXPECT_EQ(shape.height(), 900);
    EXPECT_TRUE(shape.wide());
    scene::setScreenWidth(scene::kReferenceHeight * 1600 / 900);
    std::vector<std::string> clicked;
    std::vector<EventToken> tokens;
    scene::Scene& s = scenes.createScene("Main");
    for (const auto& [name, viewport] : {std::pair{"Left", scene::Rect{0, 0, 0.5f, 1}}, std::pair{"Right", scene::Rect{0.5f, 0, 0.5f, 1}}}) {
        scene::Node& root = s.createRoot(name);
        root.addComponent<scene::Canvas>().viewport = viewport;
        scene::Node* b = root.addChild("Button");
        b->transform().sizeDelta = {1080, 1920};
        b->addComponent<scene::Image>();
        tokens.push_back(b->addComponent<scene::Button>().onClick.subscribe([&clicked, n = std::string(name)] { clicked.push_back(n); }));
    }
    auto click = [&](int x, int y) {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
            window.handle(e);
            engine.tick(1 / 60.);
        }
    };
    // Each half of the window is 800 pixels: its screen (506 wide at 900 high) in its middle.
    click(400, 450);
    click(1200, 450);
    click(100, 450);  // left of the left screen: the backdrop's place, nothing there
    EXPECT_EQ(clicked, (std::vector<std::string>{"Left", "Right"}));
    scene::setScreenWidth(scene::kReferenceWidth);
}

}  // namespace
}  // namespace zorvex::sdl
