/*
 * Turns JSON recipes of simple shapes into RGBA pixels. Loading parses a file into recipes, checks
 * fields through Reader and readShape, and raises SceneError with the file and picture name. A
 * recipe can extend one loaded before it, so the order of pictures and of files matters. Drawing
 * goes shape by shape: for each pixel near the shape it takes the signed distance to the edge,
 * turns that into coverage and blends the colour over what is there. The shared library ties
 * loading to the current asset root and registers the sizes and borders after each load.
 */
#include "platform/scene/art.h"

#include "platform/json/json.h"
#include "platform/log.h"
#include "platform/scene/node.h"
#include "platform/scene/layout_file.h"
#include "platform/scene/pictures.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

namespace zorvex::scene {

// Coordinates outside the picture read as clear, so a caller may sample past the edges. Inside,
// with a width of 128, pixel (3, 2) starts at byte (2 * 128 + 3) * 4 = 1036.
Color Bitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::clear();
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return Color::rgba8(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]);
}

namespace {

// Being noreturn, it lets callers use a value straight after the check, with no return of their
// own.
[[noreturn]] void fail(const std::string& file, const std::string& picture, const std::string& what) {
    throw SceneError(file + ": picture '" + picture + "': " + what);
}

// Typed access to one JSON object. It holds references only, so the object, file name and picture
// name must outlive it. A fallback applies just when the key is absent; a key that is present with
// the wrong type throws.
struct Reader {
    const json& obj;
    const std::string& file;
    const std::string& picture;

    bool has(const char* k) const { return obj.has(k); }
    json get(const char* k) const { return obj.value(static_cast<std::size_t>(obj.indexOf(k))); }
    float number(const char* k, float fallback) const {
        if (!has(k)) return fallback;
        json v = get(k);
        if (v.type() != jsonType::_number) fail(file, picture, std::string(k) + ": expected a number");
        return static_cast<float>(v.number_value());
    }
    // The length must match exactly, which is why callers index the result without checking its
    // size.
    std::vector<float> numbers(const char* k, std::size_t count) const {
        json v = get(k);
        if (v.type() != jsonType::_array || v.length() != count)
            fail(file, picture, std::string(k) + ": expected " + std::to_string(count) + " numbers");
        std::vector<float> out;
        for (std::size_t i = 0; i < count; ++i) {
            if (v.value(i).type() != jsonType::_number) fail(file, picture, std::string(k) + ": expected numbers");
            out.push_back(static_cast<float>(v.value(i).number_value()));
        }
        return out;
    }
    Vec2 vec(const char* k) const {
        auto n = numbers(k, 2);
        return {n[0], n[1]};
    }
    Color color(const char* k, Color fallback) const {
        if (!has(k)) return fallback;
        json v = get(k);
        Color c;
        if (v.type() != jsonType::_string || !parseColor(v.string_value(), c)) fail(file, picture, std::string(k) + ": expected a colour like \"#RRGGBBAA\"");
        return c;
    }
};

// Reads the fields common to all shapes first, then those of the kind. The fill defaults to clear,
// so a shape with just a stroke draws as an outline.
ArtShape readShape(const json& obj, const std::string& file, const std::string& picture) {
    Reader r{obj, file, picture};
    if (obj.type() != jsonType::_object || !r.has("shape")) fail(file, picture, "each shape is an object with a \"shape\"");
    const std::string kind = r.get("shape").string_value();
    ArtShape s;
    s.fill = r.color("fill", Color::clear());
    // The presence of the key switches the gradient on, not its colour, so a fade to full
    // transparency works too.
    if (r.has("fill2")) {
        s.fill2 = r.color("fill2", s.fill);
        s.gradient = true;
    }
    s.stroke = r.color("stroke", Color::clear());
    // Needs the stroke colour read above: a visible stroke without a width gets 2 pixels, and no
    // stroke gets 0.
    s.strokeWidth = r.number("strokeWidth", s.stroke.a > 0 ? 2.f : 0.f);
    s.blur = r.number("blur", 0);
    if (kind == "roundrect") {
        s.kind = ArtShape::Kind::RoundRect;
        auto v = r.numbers("rect", 4);
        s.rect = {v[0], v[1], v[2], v[3]};
        s.radius = r.number("radius", 0);
    } else if (kind == "circle" || kind == "ring") {
        s.kind = kind == "circle" ? ArtShape::Kind::Circle : ArtShape::Kind::Ring;
        s.center = r.vec("center");
        s.radii = {r.number("radius", 10), 0};
        s.width = r.number("width", 4);
        // A ring without "fill" takes "color", or white if that is missing too; otherwise it would
        // keep the clear fill. Lines do the same below.
        if (s.kind == ArtShape::Kind::Ring && !r.has("fill")) s.fill = r.color("color", Color::white());
    } else if (kind == "ellipse") {
        s.kind = ArtShape::Kind::Ellipse;
        s.center = r.vec("center");
        s.radii = r.vec("radii");
    } else if (kind == "star") {
        s.kind = ArtShape::Kind::Star;
        s.center = r.vec("center");
        s.radii = {r.number("radius", 10), 0};
        s.inner = r.number("inner", 0.45f);
        s.points = static_cast<int>(r.number("points", 5));
        s.rotation = r.number("rotation", 0);
        // starPath divides by the number of points and makes two corners for each, so this keeps
        // the divisor above zero and the outline at 128 corners or fewer, all of which are tested
        // for every pixel.
        if (s.points < 2 || s.points > 64) fail(file, picture, "star: points must be 2 to 64");
    } else if (kind == "polygon") {
        s.kind = ArtShape::Kind::Polygon;
        json pts = r.get("path");
        if (pts.type() != jsonType::_array || pts.length() < 3) fail(file, picture, "polygon: path needs three points or more");
        for (std::size_t i = 0; i < pts.length(); ++i) {
            json p = pts.value(i);
            if (p.type() != jsonType::_array || p.length() != 2) fail(file, picture, "polygon: each point is [x, y]");
            s.path.push_back({static_cast<float>(p.value(0).number_value()), static_cast<float>(p.value(1).number_value())});
        }
    } else if (kind == "line") {
        s.kind = ArtShape::Kind::Line;
        // A line has exactly two path entries; distance reads them by index.
        s.path = {r.vec("from"), r.vec("to")};
        s.width = r.number("width", 4);
        if (!r.has("fill")) s.fill = r.color("color", Color::white());
    } else {
        fail(file, picture, "unknown shape \"" + kind + "\"");
    }
    return s;
}

// Signed distance to the edge, negative inside. Folding by the centre makes one corner stand for
// all four, and q is measured from the centre of that corner's arc. For a 100 by 50 rectangle at
// the origin with radius 10, the point (105, 25) gives qx = 15, qy = -15 and so 5; the middle
// gives -15 - 10 = -25.
float sdRoundRect(Vec2 p, const Rect& r, float radius) {
    const Vec2 c{r.x + r.width / 2, r.y + r.height / 2};
    // A radius above half the shorter side would push the arc centres past each other. With 112 by
    // 50, a radius of 40 becomes 25 and the short ends are half circles.
    const float rad = std::min(radius, std::min(r.width, r.height) / 2);
    const float qx = std::fabs(p.x - c.x) - r.width / 2 + rad;
    const float qy = std::fabs(p.y - c.y) - r.height / 2 + rad;
    const float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - rad;
}

float sdSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 pa = p - a, ba = b - a;
    const float len2 = ba.x * ba.x + ba.y * ba.y;
    // Clamping the projection to 0..1 makes the end points the nearest ones beyond the segment,
    // which gives lines round ends. When both ends coincide, h stays 0 and the result is the
    // distance to that point, without a division by zero.
    const float h = len2 > 0 ? std::clamp((pa.x * ba.x + pa.y * ba.y) / len2, 0.f, 1.f) : 0.f;
    return (pa - ba * h).length();
}

// The size is the distance to the nearest edge; the sign flips for each edge that a ray towards
// larger x crosses. An odd count means inside, so doubly covered areas of a self-crossing outline
// count as outside. Needs at least one point.
float sdPolygon(Vec2 p, const std::vector<Vec2>& v) {
    float d = (p - v[0]).length();
    float s = 1;
    // j trails i and starts at the last point, so the closing edge is included and a path needn't
    // repeat its first point.
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        d = std::min(d, sdSegment(p, v[j], v[i]));
        // One end is tested with >= and the other with <, so a ray through a shared corner isn't
        // counted twice.
        const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y;
        const float cross = (v[j].x - v[i].x) * (p.y - v[i].y) - (v[j].y - v[i].y) * (p.x - v[i].x);
        if ((c1 && c2 && cross > 0) || (!c1 && !c2 && cross < 0)) s = -s;
    }
    return s * d;
}

// Alternates outer and inner corners. The -90 degrees put the first tip straight up, since y grows
// downwards, and a positive rotation turns clockwise. Five points give ten corners, 36 degrees
// apart.
std::vector<Vec2> starPath(const ArtShape& s) {
    std::vector<Vec2> out;
    const int n = s.points * 2;
    for (int i = 0; i < n; ++i) {
        const float r = (i % 2 == 0) ? s.radii.x : s.radii.x * s.inner;
        const float a = static_cast<float>((s.rotation - 90.0) * std::numbers::pi / 180.0 + i * std::numbers::pi / s.points);
        out.push_back({s.center.x + r * std::cos(a), s.center.y + r * std::sin(a)});
    }
    return out;
}

// What rasterize works out once per shape before its pixel loop. It points into the recipe, which
// must stay alive meanwhile; poly is filled just for stars and polygons.
struct Prepared {
    const ArtShape* s;
    std::vector<Vec2> poly;
    Rect bounds;  // y down
};

float distance(const Prepared& p, Vec2 q) {
    const ArtShape& s = *p.s;
    switch (s.kind) {
        case ArtShape::Kind::RoundRect: return sdRoundRect(q, s.rect, s.radius);
        case ArtShape::Kind::Circle: return (q - s.center).length() - s.radii.x;
        case ArtShape::Kind::Ring: return std::fabs((q - s.center).length() - s.radii.x) - s.width / 2;
        // An approximation: zero on the edge, but scaled by the smaller radius elsewhere. With
        // radii 40 and 20, a point 10 pixels beyond the long end gives (1.25 - 1) * 20 = 5, so
        // edges and blur look wider there.
        case ArtShape::Kind::Ellipse: {
            const Vec2 d = q - s.center;
            const float nx = d.x / s.radii.x, ny = d.y / s.radii.y;
            return (std::sqrt(nx * nx + ny * ny) - 1) * std::min(s.radii.x, s.radii.y);
        }
        case ArtShape::Kind::Star:
        case ArtShape::Kind::Polygon: return sdPolygon(q, p.poly);
        case ArtShape::Kind::Line: return sdSegment(q, s.path[0], s.path[1]) - s.width / 2;
    }
    return 1e9f;
}

// Turns a distance into 0..1. Without blur the ramp is one pixel wide and centred on the edge:
// -0.5 gives 1, 0 gives 0.5, 0.5 gives 0. With blur the ramp is that many pixels wide and eased:
// blur 8 and distance 2 give t = 0.25 and a coverage of about 0.16.
float coverage(float d, float blur) {
    if (blur > 0) {
        const float t = std::clamp(0.5f - d / blur, 0.f, 1.f);
        return t * t * (3 - 2 * t);
    }
    return std::clamp(0.5f - d, 0.f, 1.f);
}

// Source-over blending with straight alpha, hence the division by the resulting alpha. Over an
// empty pixel the colour stays at full strength and just the alpha drops; half-transparent red
// over opaque blue gives (128, 0, 128, 255).
void blend(std::uint8_t* px, Color c, float cover) {
    const float a = c.a * cover;
    if (a <= 0) return;
    const float da = px[3] / 255.f;
    const float outA = a + da * (1 - a);
    auto ch = [&](int i, float src) {
        const float dst = px[i] / 255.f;
        const float v = outA > 0 ? (src * a + dst * da * (1 - a)) / outA : 0;
        px[i] = static_cast<std::uint8_t>(std::clamp(v * 255.f + 0.5f, 0.f, 255.f));
    };
    ch(0, c.r);
    ch(1, c.g);
    ch(2, c.b);
    px[3] = static_cast<std::uint8_t>(std::clamp(outA * 255.f + 0.5f, 0.f, 255.f));
}

}  // namespace

// Starts fully transparent and draws in recipe order, so later shapes lie on top.
Bitmap ArtLibrary::rasterize(const ArtRecipe& recipe) {
    Bitmap b;
    b.width = recipe.width;
    b.height = recipe.height;
    b.rgba.assign(static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height) * 4, 0);
    for (const ArtShape& s : recipe.shapes) {
        Prepared p{&s, {}, {}};
        if (s.kind == ArtShape::Kind::Star) p.poly = starPath(s);
        if (s.kind == ArtShape::Kind::Polygon) p.poly = s.path;
        // Extra pixels around the bounds so that soft edges aren't cut off in a straight line.
        const float margin = s.blur + s.strokeWidth + 2;
        switch (s.kind) {
            case ArtShape::Kind::RoundRect: p.bounds = s.rect; break;
            case ArtShape::Kind::Circle:
            case ArtShape::Kind::Star: p.bounds = {s.center.x - s.radii.x, s.center.y - s.radii.x, 2 * s.radii.x, 2 * s.radii.x}; break;
            case ArtShape::Kind::Ring: {
                const float r = s.radii.x + s.width / 2;
                p.bounds = {s.center.x - r, s.center.y - r, 2 * r, 2 * r};
                break;
            }
            case ArtShape::Kind::Ellipse: p.bounds = {s.center.x - s.radii.x, s.center.y - s.radii.y, 2 * s.radii.x, 2 * s.radii.y}; break;
            case ArtShape::Kind::Polygon:
            case ArtShape::Kind::Line: {
                float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
                for (Vec2 v : s.path) {
                    x0 = std::min(x0, v.x);
                    y0 = std::min(y0, v.y);
                    x1 = std::max(x1, v.x);
                    y1 = std::max(y1, v.y);
                }
                // The end points alone leave out a line's thickness, so its box grows by the width
                // on every side.
                const float w = s.kind == ArtShape::Kind::Line ? s.width : 0;
                p.bounds = {x0 - w, y0 - w, x1 - x0 + 2 * w, y1 - y0 + 2 * w};
                break;
            }
        }
        // Clips to the bitmap. A shape wholly outside leaves an empty range and draws nothing.
        const int xs = std::max(0, static_cast<int>(std::floor(p.bounds.x - margin)));
        const int ys = std::max(0, static_cast<int>(std::floor(p.bounds.y - margin)));
        const int xe = std::min(b.width, static_cast<int>(std::ceil(p.bounds.xMax() + margin)));
        const int ye = std::min(b.height, static_cast<int>(std::ceil(p.bounds.yMax() + margin)));
        for (int y = ys; y < ye; ++y) {
            for (int x = xs; x < xe; ++x) {
                const Vec2 q{x + 0.5f, y + 0.5f};
                const float d = distance(p, q);
                std::uint8_t* px = &b.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width) + static_cast<std::size_t>(x)) * 4];
                // The gradient is checked as well because its top colour may be clear while the
                // bottom one is visible.
                if (s.fill.a > 0 || s.gradient) {
                    Color c = s.fill;
                    if (s.gradient && p.bounds.height > 0) {
                        // Runs over the shape's own box without the margin: with y 0 and height
                        // 100, the row at 24.5 gets 0.245. Pixels in the margin clamp to the end
                        // colours.
                        const float t = std::clamp((q.y - p.bounds.y) / p.bounds.height, 0.f, 1.f);
                        c = {s.fill.r + (s.fill2.r - s.fill.r) * t, s.fill.g + (s.fill2.g - s.fill.g) * t,
                             s.fill.b + (s.fill2.b - s.fill.b) * t, s.fill.a + (s.fill2.a - s.fill.a) * t};
                    }
                    blend(px, c, coverage(d, s.blur));
                }
                if (s.strokeWidth > 0 && s.stroke.a > 0) {
                    // Moves the stroke inside the edge. At width 4, a distance of -2 gives -2
                    // (full), 0 gives 0 (half) and 1 gives 1 (none). It is drawn after the fill
                    // and stays sharp even when the fill is blurred.
                    const float ds = std::fabs(d + s.strokeWidth / 2) - s.strokeWidth / 2;
                    blend(px, s.stroke, coverage(ds, 0));
                }
            }
        }
    }
    return b;
}

// Pictures are stored one at a time, so when one throws, those before it in the text remain in the
// library.
void ArtLibrary::loadText(std::string_view text, const std::string& file) {
    json doc;
    try {
        doc = json::JSONParse(text);
    } catch (const JsonError& e) {
        const std::string what = e.what();
        // Keeps the message up to "Text: "; if that marker is missing, find returns npos and the
        // whole message stays.
        throw SceneError(file + ": not valid JSON: " + what.substr(0, what.find("Text: ")));
    }
    if (doc.type() != jsonType::_object || !doc.has("pictures")) throw SceneError(file + ": a recipe file is {\"pictures\": [...]}");
    json list = doc.value(static_cast<std::size_t>(doc.indexOf("pictures")));
    for (std::size_t i = 0; i < list.length(); ++i) {
        json p = list.value(i);
        const std::string name = p.has("name") ? p.value(static_cast<std::size_t>(p.indexOf("name"))).string_value() : "";
        if (name.empty()) throw SceneError(file + ": pictures[" + std::to_string(i) + "] has no name");
        Reader r{p, file, name};
        ArtRecipe recipe;
        recipe.name = name;
        if (r.has("extends")) {
            const std::string base = r.get("extends").string_value();
            const ArtRecipe* b = find(base);
            if (!b) fail(file, name, "extends unknown picture \"" + base + "\" (it must come earlier)");
            // Copied before recipes_ changes, as adding a recipe can move the vector and leave b
            // dangling. Size, border and shapes carry over; the name must be set again.
            recipe = *b;
            recipe.name = name;
            if (r.has("tint")) {
                const Color tint = r.color("tint", Color::white());
                for (ArtShape& s : recipe.shapes) {
                    // The tint's own alpha is left out, so shadows and glows keep their
                    // transparency. Strokes aren't tinted, nor are the picture's own shapes, which
                    // are added further down.
                    s.fill = s.fill * tint.withAlpha(1);
                    s.fill2 = s.fill2 * tint.withAlpha(1);
                }
            }
        }
        if (r.has("size")) {
            const Vec2 size = r.vec("size");
            recipe.width = static_cast<int>(size.x);
            recipe.height = static_cast<int>(size.y);
        }
        // Also catches a picture with neither a size nor a base, whose size is still 0. The upper
        // limit keeps a bitmap within 16 MiB.
        if (recipe.width <= 0 || recipe.height <= 0 || recipe.width > 2048 || recipe.height > 2048)
            fail(file, name, "size must be 1 to 2048 pixels each way");
        if (r.has("border")) {
            auto v = r.numbers("border", 4);
            std::copy(v.begin(), v.end(), recipe.border);
        }
        if (r.has("shapes")) {
            json shapes = r.get("shapes");
            for (std::size_t k = 0; k < shapes.length(); ++k) recipe.shapes.push_back(readShape(shapes.value(k), file, name));
        }
        // A repeated name replaces the earlier recipe in place. Pictures that already extended the
        // old one keep their copy of it.
        auto it = std::find_if(recipes_.begin(), recipes_.end(), [&](const ArtRecipe& x) { return x.name == name; });
        if (it != recipes_.end()) *it = std::move(recipe);
        else recipes_.push_back(std::move(recipe));
    }
}

int ArtLibrary::loadFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    if (ec) {
        Log::error("art recipes: cannot read folder " + folder);
        return 0;
    }
    // Directory order is unspecified, while "extends" and repeated names depend on which file
    // comes first.
    std::sort(files.begin(), files.end());
    const std::size_t before = recipes_.size();
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        // Caught per file, so one bad file doesn't stop the others.
        try {
            loadText(ss.str(), f.string());
        } catch (const SceneError& e) {
            Log::error(e.what());
        }
    }
    // Counts the growth of the library: a picture that replaces one of the same name adds nothing.
    return static_cast<int>(recipes_.size() - before);
}

void ArtLibrary::publish() const {
    for (const ArtRecipe& r : recipes_) {
        PictureInfo info;
        info.name = r.name;
        info.width = r.width;
        info.height = r.height;
        std::copy(std::begin(r.border), std::end(r.border), info.border);
        Pictures::add(info);
    }
}

// The pointer leads into recipes_, so don't keep it across a load or a change of asset folder.
const ArtRecipe* ArtLibrary::find(std::string_view name) const {
    for (const ArtRecipe& r : recipes_)
        if (r.name == name) return &r;
    return nullptr;
}

// Callers get the same object each time, but its recipes are replaced when the root changes. The
// root is remembered even if the folder couldn't be read, so that folder isn't tried again until
// the root changes.
ArtLibrary& ArtLibrary::shared() {
    // Read again when the asset folder changes (set-up may point it elsewhere after a first use).
    static ArtLibrary lib;
    static std::string loadedFrom;
    static bool loaded = false;
    const std::string root = Resources::root();
    if (!loaded || root != loadedFrom) {
        lib = ArtLibrary();
        lib.loadFolder(root + "/art");
        lib.publish();
        loadedFrom = root;
        loaded = true;
    }
    return lib;
}

}  // namespace zorvex::scene
