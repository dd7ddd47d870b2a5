/*
 * Reads colours out of layout JSON and answers lookups by slot state. ReadBlockColors passes the
 * three colour members of an entry through ReadColor with white as the fallback, and
 * FindBlockColor later searches the resulting vector. The pointer it returns refers into that
 * vector, so it is valid only while the vector lives and is not changed.
 */
#include "game/board/board_types.h"

namespace zorvex::board {

scene::Color ReadColor(const json& value, scene::Color fallback) {
    if (value.type() == jsonType::_string) {
        scene::Color c;
        return scene::parseColor(value.string_value(), c) ? c : fallback;
    }
    if (value.type() == jsonType::_array && value.length() >= 3) {
        // Without a fourth number alpha is 1: [1, 0, 0] gives opaque red.
        const float a = value.length() >= 4 ? static_cast<float>(value.value(3).number_value()) : 1.f;
        return {static_cast<float>(value.value(0).number_value()), static_cast<float>(value.value(1).number_value()),
                static_cast<float>(value.value(2).number_value()), a};
    }
    return fallback;
}

std::vector<BlockColor> ReadBlockColors(const json& list) {
    std::vector<BlockColor> out;
    for (std::size_t i = 0; i < list.length(); ++i) {
        const json entry = list.value(i);
        // Skipped entries leave no gap, so positions in the result can differ from those in the
        // JSON.
        if (entry.type() != jsonType::_object) continue;
        BlockColor c;
        c.state = static_cast<BlockState>(static_cast<int>(entry.getNumber("state")));
        c.background = ReadColor(entry.value(static_cast<std::size_t>(entry.indexOf("background"))), scene::Color::white());
        c.value = ReadColor(entry.value(static_cast<std::size_t>(entry.indexOf("value"))), scene::Color::white());
        c.number = ReadColor(entry.value(static_cast<std::size_t>(entry.indexOf("number"))), scene::Color::white());
        out.push_back(c);
    }
    return out;
}

const BlockColor* FindBlockColor(const std::vector<BlockColor>& colors, BlockState state) {
    for (const BlockColor& c : colors)
        if (c.state == state) return &c;
    return nullptr;
}

}  // namespace zorvex::board
