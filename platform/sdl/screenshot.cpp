/*
 * Draws the scenes into a memory surface with SDL's software renderer and writes the result as a
 * PNG, either at once or from a render pass that counts frames and then stops the engine. The
 * surface passes from the drawing step to the saving step, which frees it after the write whether
 * or not that succeeded.
 */
#include "platform/sdl/screenshot.h"

#include "platform/log.h"
#include "platform/sdl/sdl_renderer.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstdlib>

namespace zorvex::sdl {

SDL_Surface* renderToSurface(const scene::SceneManager& scenes, int width, int height) {
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        Log::error("screenshot: size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range");
        return nullptr;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        Log::error(std::string("screenshot: no surface: ") + SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        Log::error(std::string("screenshot: no software renderer: ") + SDL_GetError());
        SDL_FreeSurface(surface);
        return nullptr;
    }
    {
        // This scope ends the scene renderer before SDL_DestroyRenderer runs, because its
        // destructor still destroys textures belonging to that renderer.
        SceneRenderer draw(renderer);
        draw.draw(scenes);
        SDL_RenderPresent(renderer);
    }
    SDL_DestroyRenderer(renderer);
    return surface;
}

bool saveScreenshot(const scene::SceneManager& scenes, const std::string& file, int width, int height) {
    SDL_Surface* surface = renderToSurface(scenes, width, height);
    if (!surface) return false;
    const bool ok = IMG_SavePNG(surface, file.c_str()) == 0;
    if (!ok) Log::error("screenshot: cannot write " + file + ": " + IMG_GetError());
    SDL_FreeSurface(surface);
    return ok;
}

ScreenshotAfter::ScreenshotAfter(Engine& engine, const scene::SceneManager& scenes, std::string file, int afterFrames, int width,
                                 int height) {
    pass_ = engine.addPass(
        Phase::Render,
        [this, &engine, &scenes, file = std::move(file), afterFrames, width, height](double) {
            // With afterFrames at 3, two calls return early and the third saves. done_ is set
            // before saving, so a failed save is not retried, and the engine is asked to quit
            // either way.
            if (done_ || ++frames_ < afterFrames) return;
            done_ = true;
            saved_ = saveScreenshot(scenes, file, width, height);
            if (saved_) Log::log("screenshot saved to " + file + " after " + std::to_string(frames_) + " frames");
            engine.quit();
        },
        1000);
}

bool ScreenshotAfter::parse(int argc, const char* const* argv, std::string& file, int& afterFrames) {
    afterFrames = 30;
    file.clear();
    // Stopping one short of the end guarantees that argv[++i] exists; an option without its value
    // is ignored. Text that is not a number becomes 0 and is raised to 1.
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--screenshot") file = argv[++i];
        else if (a == "--after") afterFrames = std::max(1, std::atoi(argv[++i]));
    }
    return !file.empty();
}

}  // namespace zorvex::sdl
