#pragma once
// Procedural pictures: recipes of simple shapes (rounded rectangles, circles, rings, stars,
// polygons, lines) in assets/art/*.json, drawn into RGBA pixels at start-up so the game needs
// no picture files.
//
//   {"pictures": [{"name": "frame_white", "size": [128, 128], "border": [48, 48, 48, 48],
//                  "shapes": [{"shape": "roundrect", "rect": [8, 12, 112, 108], "radius": 40,
//                              "fill": "#00000050", "blur": 8}, ...]}]}
//
// Picture coordinates are pixels from the top-left corner. Every shape takes "fill" (colour),
// optionally "fill2" (the colour at the bottom: a vertical gradient), "stroke" and
// "strokeWidth", and "blur" (a soft edge that many pixels wide, for shadows and glows).
#include "platform/scene/types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex::scene {

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // straight alpha, row by row from the top
    Color pixel(int x, int y) const;
};

struct ArtShape {
    enum class Kind { RoundRect, Circle, Ellipse, Ring, Star, Polygon, Line } kind = Kind::RoundRect;
    Rect rect;             // roundrect: x, y from the top-left, width, height
    Vec2 center;           // circle, ellipse, ring, star
    Vec2 radii;            // circle/ring/star: x = radius; ellipse: both
    float radius = 0;      // roundrect corners
    float inner = 0.45f;   // star: inner radius as a fraction of the outer
    int points = 5;        // star
    float rotation = 0;    // star, degrees
    std::vector<Vec2> path;  // polygon; line: from, to
    float width = 4;       // line / ring thickness
    Color fill = Color::clear();
    Color fill2 = Color::clear();
    bool gradient = false;
    Color stroke = Color::clear();
    float strokeWidth = 0;
    float blur = 0;
};

struct ArtRecipe {
    std::string name;
    int width = 0, height = 0;
    float border[4] = {0, 0, 0, 0};  // left, bottom, right, top (nine-slice)
    std::vector<ArtShape> shapes;
};

class ArtLibrary {
public:
    // Reads every recipe file in the folder (assets/art). Errors are logged with the file and
    // the picture name; good recipes are kept. Returns how many pictures were read.
    int loadFolder(const std::string& folder);
    // Parses one recipe file's text; throws SceneError naming the file and picture.
    void loadText(std::string_view text, const std::string& file);
    // Registers every recipe's size and borders in Pictures.
    void publish() const;
    const ArtRecipe* find(std::string_view name) const;
    const std::vector<ArtRecipe>& recipes() const { return recipes_; }

    static Bitmap rasterize(const ArtRecipe& recipe);

    // The recipes from the asset folder, read once per folder (headless and desktop share them).
    static ArtLibrary& shared();

private:
    std::vector<ArtRecipe> recipes_;
};

}  // namespace zorvex::scene
