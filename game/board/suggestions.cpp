/*
 * Builds two hint ladders from a board view without changing it. StaticLadder works out each slot
 * on its own, while DynamicLadder first collects fixed points in slot order and then fills the
 * stretch between neighbouring pairs.
 */
#include "game/board/suggestions.h"

#include <cmath>
#include <vector>

namespace zorvex::board {

namespace {
constexpr int LAST = rules::SLOT_COUNT - 1;
int at(rules::BoardView board, int i) { return board[static_cast<std::size_t>(i)]; }
}  // namespace

Suggestions StaticLadder(rules::BoardView board) {
    Suggestions out{};
    for (int i = 0; i < rules::SLOT_COUNT; ++i) {
        const int v = at(board, i);
        if (rules::isFilled(v)) {
            out[static_cast<std::size_t>(i)] = v;
        } else if (i == 0) {
            out[0] = 1;
        } else {
            // 1000 over 32 steps is 31.25, so slot 1 shows 32, slot 2 shows 63 (62.5 rounded up)
            // and slot 32 shows 1000.
            const float step = static_cast<float>(rules::MAXVAL) / static_cast<float>(LAST);
            out[static_cast<std::size_t>(i)] = static_cast<int>(std::ceil(step * static_cast<float>(i)));
        }
    }
    return out;
}

Suggestions DynamicLadder(rules::BoardView board) {
    struct Anchor {
        int slot;
        int value;
    };
    std::vector<Anchor> anchors;
    anchors.push_back({0, rules::isFilled(at(board, 0)) ? at(board, 0) : 1});
    // The end slots are anchors already; a repeat would make k zero in the division below.
    for (int i = 1; i < LAST; ++i)
        if (rules::isFilled(at(board, i))) anchors.push_back({i, at(board, i)});
    anchors.push_back({LAST, rules::isFilled(at(board, LAST)) ? at(board, LAST) : rules::MAXVAL});

    Suggestions out{};
    out[0] = anchors.front().value == 0 ? 1 : anchors.front().value;
    for (std::size_t a = 1; a < anchors.size(); ++a) {
        const Anchor p = anchors[a - 1];
        const Anchor q = anchors[a];
        const int k = q.slot - p.slot;
        const float step = static_cast<float>(q.value - p.value) / static_cast<float>(k);
        float m = static_cast<float>(out[static_cast<std::size_t>(p.slot)]);
        for (int j = 1; j <= k; ++j) {
            // From 1 at slot 0 to 10 at slot 4 the step is 2.25, giving 4, 6, 8 and 10.
            m += step;
            out[static_cast<std::size_t>(p.slot + j)] = static_cast<int>(std::ceil(m));
        }
        // Rounding in the running sum can end just above the anchor, which ceil would lift by one,
        // so the exact number is put back; the next stretch starts from it.
        out[static_cast<std::size_t>(q.slot)] = q.value;
    }
    return out;
}

}  // namespace zorvex::board
