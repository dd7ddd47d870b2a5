#pragma once
// The other player's picture on the challenge views: the portrait loader's key of a player and
// the sprite a loaded picture is shown under. Main thread only.
#include <cstdint>
#include <string>

#include "net/image/image_loader.h"

namespace zorvex::home {

// "<id>-<file>", or empty when the player has no portrait file.
std::string ChallengePictureRequest(std::int32_t userId, const std::string& imageFile);

// The sprite name of a picture the loader answered for `request` (its pixels are installed
// under it), or the loader's built-in picture; empty when neither came.
std::string ChallengePictureSprite(const std::string& request, const PortraitPicture& picture);

}  // namespace zorvex::home
