#pragma once
// The catalogue of named pictures: their pixel size and nine-slice borders. Filled from the
// art recipes at start-up (art.h); the desktop backend turns each into a texture, headless
// mode only needs the sizes.
#include <string>
#include <string_view>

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
};

}  // namespace zorvex::scene
