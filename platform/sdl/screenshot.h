#pragma once
// Renders the loaded scenes to a PNG without a display: SDL's software renderer draws into a
// surface, SDL2_image writes it.
#include "platform/engine.h"
#include "platform/scene/scene_manager.h"

#include <SDL2/SDL.h>

#include <string>

namespace zorvex::sdl {

// Draws the current state of the scenes at width x height pixels (the canvas letterboxed in
// it) and saves it. False after logging why when it could not.
bool saveScreenshot(const scene::SceneManager& scenes, const std::string& file, int width = 540, int height = 960);

// The same drawing into a surface the caller frees (SDL_FreeSurface); nullptr on failure.
SDL_Surface* renderToSurface(const scene::SceneManager& scenes, int width, int height);

// The --screenshot FILE --after N option of the game: once the engine has run N frames, the
// scenes are drawn to FILE (software renderer, no display needed) and the engine is asked to
// quit. Works the same with a window or headless.
class ScreenshotAfter {
public:
    ScreenshotAfter(Engine& engine, const scene::SceneManager& scenes, std::string file, int afterFrames, int width = 540,
                    int height = 960);
    bool done() const { return done_; }
    bool saved() const { return saved_; }

    // Reads "--screenshot FILE" and "--after N" (default 30) from a command line; false when
    // there is no --screenshot.
    static bool parse(int argc, const char* const* argv, std::string& file, int& afterFrames);

private:
    PassToken pass_;
    int frames_ = 0;
    bool done_ = false;
    bool saved_ = false;
};

}  // namespace zorvex::sdl
