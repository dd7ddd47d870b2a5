#pragma once
// The board's rules, shared by the client's board and the reference server: the legal range for
// a number, the placement check and the loss test. Plain functions over the 33 slots.
//
// A slot holding 0 or less is empty (the server stores 0, the client's board uses -1).
#include <array>
#include <span>

namespace zorvex::rules {

inline constexpr int SLOT_COUNT = 33;
inline constexpr int MAXVAL = 1000;   // the largest tile number
inline constexpr int MAX_UNDOS = 3;   // undos available in one round

using Board = std::array<int, SLOT_COUNT>;
using BoardView = std::span<const int, SLOT_COUNT>;

constexpr bool isFilled(int slotValue) { return slotValue > 0; }

// Number of filled slots: the round's score.
int filledCount(BoardView board);

// The range of slot indexes (0..32) where `currentNumber` may go. The bounds are the filled
// slots holding the nearest smaller and the nearest larger number; a slot holding exactly
// `currentNumber` is never a bound (so the tile just placed can still be moved). Both bound
// slots are filled, so the legal targets are the empty slots strictly between them, or up to
// the board's end where a side has no bound.
struct LegalRange {
    int lowestIndex = 0;
    int highestIndex = SLOT_COUNT - 1;
};
LegalRange calculateLowHighValues(BoardView board, int currentNumber);

// True when `index` (0..32) is an empty slot inside the legal range of `number`.
bool canPlace(BoardView board, int index, int number);

// The empty slots where `number` may go, ascending.
int legalSlots(BoardView board, int number, std::array<int, SLOT_COUNT>& out);

// The loss test: `lost` exactly when `newNumber` has no legal empty slot (legalSlots gives none),
// with the slots to mark: the filled slots bounding the place where it belongs (both the same
// end slot when it is below slot 1's number or above slot 33's).
struct LoseResult {
    bool lost = false;
    int lostBoxBefore = -1;  // slot index of the lower marked slot, -1 when not lost
    int lostBoxAfter = -1;   // slot index of the upper marked slot, -1 when not lost
};
LoseResult checkLose(BoardView board, int newNumber);

}  // namespace zorvex::rules
