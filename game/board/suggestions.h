#pragma once
// The hint ladders: a suggested number for every slot, written into the empty slots when hints
// are on. The static ladder spreads 1..1000 evenly over the board; the dynamic one spreads
// evenly between the numbers already placed. Filled slots always show their own number.
#include <array>

#include "game/rules/board_rules.h"

namespace zorvex::board {

using Suggestions = std::array<int, rules::SLOT_COUNT>;

// Slot i (0-based): its number when filled; empty slot 0 shows 1, any other empty slot
// ceil(1000 / 32 * i) in single precision.
Suggestions StaticLadder(rules::BoardView board);

// Anchors at slot 0 (its number or 1), every filled slot 1..31, and slot 32 (its number or
// 1000); between two anchors the values climb by (Q - P) / k per slot, rounded up.
Suggestions DynamicLadder(rules::BoardView board);

}  // namespace zorvex::board
