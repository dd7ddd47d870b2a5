/*
 * Hands the address to SDL_OpenURL and turns its zero for success into true, logging SDL's reason
 * otherwise.
 */
#include "platform/sdl/sdl_web_opener.h"

#include <SDL2/SDL.h>

#include "platform/log.h"

namespace zorvex::sdl {

bool SdlWebOpener::open(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::warning(std::string("web: the system browser did not open: ") + SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace zorvex::sdl
