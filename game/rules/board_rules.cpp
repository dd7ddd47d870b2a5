#include "game/rules/board_rules.h"

#include <limits>

namespace zorvex::rules {

int filledCount(BoardView board) {
    int count = 0;
    for (int v : board) {
        if (isFilled(v)) ++count;
    }
    return count;
}

LegalRange calculateLowHighValues(BoardView board, int currentNumber) {
    LegalRange range;
    if (filledCount(board) == 0) return range;
    int greater = std::numeric_limits<int>::max();
    int smaller = std::numeric_limits<int>::min();
    for (int i = 0; i < SLOT_COUNT; ++i) {
        const int v = board[static_cast<std::size_t>(i)];
        if (!isFilled(v) || v == currentNumber) continue;
        // Ties: the upper bound is the first slot holding the smallest greater number and the
        // lower bound the last slot holding the largest smaller one, i.e. the bounds nearest to
        // where the number belongs. Taking the first of two equal smaller numbers would open the
        // empty slots between them, where the number would break the ascending order.
        if (v > currentNumber && v < greater) {
            greater = v;
            range.highestIndex = i;
        }
        if (v < currentNumber && v >= smaller) {
            smaller = v;
            range.lowestIndex = i;
        }
    }
    return range;
}

bool canPlace(BoardView board, int index, int number) {
    if (index < 0 || index >= SLOT_COUNT) return false;
    if (number < 1) return false;
    if (isFilled(board[static_cast<std::size_t>(index)])) return false;
    const LegalRange range = calculateLowHighValues(board, number);
    return range.lowestIndex <= index && index <= range.highestIndex;
}

int legalSlots(BoardView board, int number, std::array<int, SLOT_COUNT>& out) {
    int n = 0;
    if (number < 1) return 0;
    const LegalRange range = calculateLowHighValues(board, number);
    for (int i = range.lowestIndex; i <= range.highestIndex; ++i) {
        if (!isFilled(board[static_cast<std::size_t>(i)])) out[static_cast<std::size_t>(n++)] = i;
    }
    return n;
}

LoseResult checkLose(BoardView board, int newNumber) {
    // Lost exactly when the placement rule offers no empty slot, so the board and the server
    // never end a round on a number that still has a legal place.
    const LegalRange range = calculateLowHighValues(board, newNumber);
    for (int i = range.lowestIndex; i <= range.highestIndex; ++i) {
        if (!isFilled(board[static_cast<std::size_t>(i)])) return {};
    }
    // The marks are the filled slots around the place where the number belongs: the two
    // bounds, or the one end slot when it lies beyond slot 1 or slot 33.
    return {true, range.lowestIndex, range.highestIndex};
}

}  // namespace zorvex::rules
