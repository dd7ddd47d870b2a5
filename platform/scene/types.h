#pragma once
// Small value types of the user interface: points, rectangles, colours and alignments.
// Coordinates are reference-canvas units (1080 x 1920 portrait), y pointing up, origin at the
// bottom-left corner of the canvas.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorvex::scene {

inline constexpr float kReferenceWidth = 1080.f;
inline constexpr float kReferenceHeight = 1920.f;

// The screen, in reference units: always 1920 high; as wide as the reference canvas (1080) unless
// a wide layout widens it to the window's shape. Root canvases are placed on it (see Canvas).
float screenWidth();
// Sets the screen's width (at least the reference canvas's); the renderer and the input follow.
void setScreenWidth(float width);

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: bottom-left corner
    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vec2 center() const { return {x + width / 2, y + height / 2}; }
    constexpr Vec2 size() const { return {width, height}; }
    constexpr bool contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    constexpr bool overlaps(const Rect& o) const {
        return o.x < x + width && o.x + o.width > x && o.y < y + height && o.y + o.height > y;
    }
    Rect intersect(const Rect& o) const {
        const float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        const float x1 = std::min(xMax(), o.xMax()), y1 = std::min(yMax(), o.yMax());
        return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
    }
    constexpr bool operator==(const Rect&) const = default;
};

// Channels 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color rgba8(int r, int g, int b, int a = 255) {
        return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
    }
    constexpr Color withAlpha(float alpha) const { return {r, g, b, alpha}; }
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
};

// "#RGB", "#RRGGBB", "#RRGGBBAA" or a few colour names; false when the text is neither.
bool parseColor(std::string_view text, Color& out);

// Where content sits inside a box (text anchor, layout-group child alignment).
enum class Alignment {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};
bool parseAlignment(std::string_view text, Alignment& out);
// 0 = left, 0.5 = centre, 1 = right.
float horizontalFactor(Alignment a);
// 0 = bottom, 0.5 = middle, 1 = top.
float verticalFactor(Alignment a);

}  // namespace zorvex::scene
