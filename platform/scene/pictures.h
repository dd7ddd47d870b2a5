#pragma once
// The catalogue of named pictures: their pixel size and nine-slice borders. Filled from the
// art recipes at start-up (art.h) and with the pictures the game downloads; the desktop backend
// turns each into a texture, headless mode only needs the sizes.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/picture.h"

namespace zorvex::scene {

struct PictureInfo {
    std::string name;
    int width = 0;
    int height = 0;
    // Nine-slice borders in pixels: left, bottom, right, top (all 0: stretched whole).
    float border[4] = {0, 0, 0, 0};
    bool sliced() const { return border[0] > 0 || border[1] > 0 || border[2] > 0 || border[3] > 0; }
};

class Pictures {
public:
    static const PictureInfo* find(std::string_view name);
    static void add(PictureInfo info);
    static void clear();
    static std::size_t count();

    // Pictures the game gets while it runs (downloaded portraits): the pixels shown by every
    // Image whose sprite is `name`. Setting them again replaces them everywhere; nullptr forgets
    // them. revision() changes with every such change, so a kept picture is drawn again.
    static void setPixels(const std::string& name, std::shared_ptr<const Picture> pixels);
    static std::shared_ptr<const Picture> pixels(std::string_view name);
    static std::uint64_t revision();
};

}  // namespace zorvex::scene
