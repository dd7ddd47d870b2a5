#pragma once
// The board's states, a slot's states and the colour set of each slot state.
#include <optional>
#include <vector>

#include "platform/json/json.h"
#include "platform/scene/types.h"

namespace zorvex::board {

enum class GameState { Standby = 0, Playing = 1, NoMoves = 2, GameWillEnd = 3, GameOver = 4 };

enum class BlockState { None = 0, Highlighted = 1, Selected = 2, Lost = 3 };

// A slot's base image, value text and slot-number text colours for one slot state.
struct BlockColor {
    BlockState state = BlockState::None;
    scene::Color background;
    scene::Color value;
    scene::Color number;
};

// Reads [{"state": 0, "background": "#RRGGBB", "value": ..., "number": ...}, ...] from a layout
// value; entries with unreadable colours keep white.
std::vector<BlockColor> ReadBlockColors(const json& list);

// The first colour set for `state`, or none.
const BlockColor* FindBlockColor(const std::vector<BlockColor>& colors, BlockState state);

// A colour from a layout value ("#RRGGBB[AA]", a name, or [r, g, b(, a)] in 0..1); `fallback`
// when it is missing or unreadable.
scene::Color ReadColor(const json& value, scene::Color fallback);

}  // namespace zorvex::board
