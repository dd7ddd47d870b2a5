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
    const int first = board[0];
    const int last = board[SLOT_COUNT - 1];
    if (isFilled(first) && newNumber < first) return {true, 0, 0};
    if (isFilled(last) && newNumber > last) return {true, SLOT_COUNT - 1, SLOT_COUNT - 1};

    // The place before slot 1 and the place after slot 33 count as filled with 0.
    auto at = [&](int i) { return (i < 0 || i >= SLOT_COUNT) ? 0 : board[static_cast<std::size_t>(i)]; };
    auto filledAt = [&](int i) { return i < 0 || i >= SLOT_COUNT || isFilled(at(i)); };
    for (int i = 0; i < SLOT_COUNT; ++i) {
        const int cur = at(i);
        if (!isFilled(cur)) continue;
        const int prev = at(i - 1);
        const int next = at(i + 1);
        if (filledAt(i - 1) && prev <= newNumber && newNumber <= cur) {
            // Enclosed by the slot before and this one; before slot 1 that is slots 1 and 2.
            return i == 0 ? LoseResult{true, 0, 1} : LoseResult{true, i - 1, i};
        }
        if (filledAt(i + 1) && cur <= newNumber && newNumber <= next) {
            return {true, i, i + 1};
        }
    }
    return {};
}

}  // namespace zorvex::rules
