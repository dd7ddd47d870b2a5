/*
 * Builds the loader's key for a player's picture and turns a loaded picture into a sprite name,
 * installing its pixels first.
 */
#include "home/challenges/challenge_pictures.h"

#include "app/widgets/portrait_control.h"
#include "platform/scene/pictures.h"

namespace zorvex::home {

std::string ChallengePictureRequest(std::int32_t userId, const std::string& imageFile) {
    if (imageFile.empty()) return {};
    return std::to_string(userId) + "-" + imageFile;
}

std::string ChallengePictureSprite(const std::string& request, const PortraitPicture& picture) {
    if (picture.pixels) {
        const std::string name = PortraitControl::PictureName(request);
        // Skipped when these very pixels are already installed under the name.
        if (scene::Pictures::pixels(name) != picture.pixels) scene::Pictures::setPixels(name, picture.pixels);
        return name;
    }
    return picture.builtin;
}

}  // namespace zorvex::home
