/*
 * Turns text into colours and alignments, and alignments into placement factors. Both parsers look
 * the text up in a fixed table by exact, case-sensitive match, and parseColor() goes on to read
 * hex digits when no name fits. They write the result only on success, so a caller's preset
 * default survives a false return.
 */
#include "platform/scene/types.h"

#include <array>
#include <utility>

namespace zorvex::scene {

namespace {
// Returns -1 for a character that is not a hex digit, which parseColor() takes as a failure of the
// whole text.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool parseColor(std::string_view text, Color& out) {
    static const std::array<std::pair<std::string_view, Color>, 12> names{{
        {"white", Color::white()},
        {"black", Color::black()},
        {"clear", Color::clear()},
        {"red", Color::rgba8(255, 64, 64)},
        {"green", Color::rgba8(102, 255, 10)},
        {"blue", Color::rgba8(42, 120, 255)},
        {"yellow", Color::rgba8(254, 227, 0)},
        {"orange", Color::rgba8(236, 193, 0)},
        {"cyan", Color::rgba8(21, 235, 255)},
        {"purple", Color::rgba8(160, 32, 240)},
        {"grey", Color::rgba8(128, 128, 128)},
        {"gray", Color::rgba8(128, 128, 128)},
    }};
    for (const auto& [name, c] : names)
        if (text == name) {
            out = c;
            return true;
        }
    if (text.empty() || text.front() != '#') return false;
    text.remove_prefix(1);
    std::array<int, 8> d{};
    // Checked before the loop, as d holds eight digits at most.
    if (text.size() != 3 && text.size() != 4 && text.size() != 6 && text.size() != 8) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        d[i] = hexDigit(text[i]);
        if (d[i] < 0) return false;
    }
    if (text.size() <= 4) {
        // Multiplying by 17 doubles a digit, as 15 * 17 = 255, so "#f80" gives 255, 136, 0.
        // Without a fourth digit the colour is opaque.
        out = Color::rgba8(d[0] * 17, d[1] * 17, d[2] * 17, text.size() == 4 ? d[3] * 17 : 255);
    } else {
        // Digit pairs are high then low: "80" is 8 * 16 + 0 = 128.
        out = Color::rgba8(d[0] * 16 + d[1], d[2] * 16 + d[3], d[4] * 16 + d[5], text.size() == 8 ? d[6] * 16 + d[7] : 255);
    }
    return true;
}

bool parseAlignment(std::string_view text, Alignment& out) {
    static const std::array<std::pair<std::string_view, Alignment>, 9> names{{
        {"UpperLeft", Alignment::UpperLeft},
        {"UpperCenter", Alignment::UpperCenter},
        {"UpperRight", Alignment::UpperRight},
        {"MiddleLeft", Alignment::MiddleLeft},
        {"MiddleCenter", Alignment::MiddleCenter},
        {"MiddleRight", Alignment::MiddleRight},
        {"LowerLeft", Alignment::LowerLeft},
        {"LowerCenter", Alignment::LowerCenter},
        {"LowerRight", Alignment::LowerRight},
    }};
    for (const auto& [name, a] : names)
        if (text == name) {
            out = a;
            return true;
        }
    return false;
}

float horizontalFactor(Alignment a) {
    switch (a) {
        case Alignment::UpperLeft: case Alignment::MiddleLeft: case Alignment::LowerLeft: return 0.f;
        case Alignment::UpperCenter: case Alignment::MiddleCenter: case Alignment::LowerCenter: return 0.5f;
        // Only the three right-hand alignments are left here.
        default: return 1.f;
    }
}

float verticalFactor(Alignment a) {
    switch (a) {
        // Upper is 1 because y points up.
        case Alignment::UpperLeft: case Alignment::UpperCenter: case Alignment::UpperRight: return 1.f;
        case Alignment::MiddleLeft: case Alignment::MiddleCenter: case Alignment::MiddleRight: return 0.5f;
        default: return 0.f;
    }
}

}  // namespace zorvex::scene
