#pragma once
// The desktop's web opener: the system browser (SDL_OpenURL).
#include "platform/web_opener.h"

namespace zorvex::sdl {

class SdlWebOpener : public WebOpener {
public:
    bool open(const std::string& url) override;
};

}  // namespace zorvex::sdl
