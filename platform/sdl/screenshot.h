#pragma once
// Renders the loaded scenes to a PNG without a display: SDL's software renderer draws into a
// surface, SDL2_image writes it.
#include "platform/scene/scene_manager.h"

#include <SDL2/SDL.h>

#include <string>

namespace zorvex::sdl {

// Draws the current state of the scenes at width x height pixels (the canvas letterboxed in
// it) and saves it. False after logging why when it could not.
bool saveScreenshot(const scene::SceneManager& scenes, const std::string& file, int width = 540, int height = 960);

// The same drawing into a surface the caller frees (SDL_FreeSurface); nullptr on failure.
SDL_Surface* renderToSurface(const scene::SceneManager& scenes, int width, int height);

}  // namespace zorvex::sdl
