#pragma once
// The desktop front end: an SDL2 window (540 x 960 by default, resizable) showing the scenes,
// with mouse, touch and keyboard input fed to the scene manager (Escape is the back key).
// It plugs into the engine: input is pumped first in the input phase, drawing happens in the
// render phase, and closing the window asks the engine to quit. Presentation waits for the
// display's refresh, and the engine's loop sleeps between frames, so an idle game does not
// burn a core.
#include "platform/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/window_shape.h"

#include <SDL2/SDL.h>

#include <memory>
#include <string>

namespace zorvex::sdl {

// Whether a window can be shown here (a display and a real video driver): the game's main opens
// the window when it can and plays headless otherwise.
bool displayAvailable();
// The OpenGL renderer's name when `renderer` is OpenGL drawn by the CPU (llvmpipe and the like),
// else empty.
std::string softwareRasteriser(SDL_Renderer* renderer);

struct WindowOptions {
    int width = 540;
    int height = 960;
    std::string title = "Zorvex";
    bool vsync = true;
};

// The window's shape as the desktop has it (it follows every resize).
class SdlWindowShape : public WindowShape {
public:
    explicit SdlWindowShape(SDL_Window* window) : window_(window) {}
    int width() const override;
    int height() const override;

private:
    SDL_Window* window_;
};

class DesktopWindow {
public:
    DesktopWindow(Engine& engine, scene::SceneManager& scenes, WindowOptions options = {});
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // False when no window could be opened (no display): the reason was logged.
    bool ok() const { return renderer_ != nullptr; }
    SDL_Window* window() const { return window_; }
    SceneRenderer* sceneRenderer() const { return drawer_.get(); }

    // Saves what the window shows in the next frame it draws as a PNG (checking the real
    // window, e.g. under a virtual display).
    void captureNextFrame(std::string file) { capture_ = std::move(file); }
    bool captured() const { return captured_; }

    // Frames actually drawn (an unchanged picture is not drawn again).
    std::uint64_t framesDrawn() const { return framesDrawn_; }

    // Handles one SDL event (public for tests that feed synthetic events).
    void handle(const SDL_Event& e);

private:
    void pump();
    void render();
    scene::Vec2 windowToCanvas(float x, float y) const;

    Engine& engine_;
    scene::SceneManager& scenes_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SceneRenderer> drawer_;
    PassToken inputPass_, renderPass_;
    bool textInput_ = false;
    std::uint64_t framesDrawn_ = 0;
    std::string capture_;
    std::uint64_t shown_ = 0;    // signature of the picture on screen
    bool mustDraw_ = true;       // the window was exposed, resized or restored
    bool captured_ = false;
    bool videoInit_ = false;
};

}  // namespace zorvex::sdl
