#include "game/tutorial/tutorial_draw.h"

#include <vector>

#include "net/exchanges/number_exchange.h"

namespace zorvex::tutorial {
namespace {

int uniform(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

}  // namespace

std::deque<int> DealScript(std::mt19937& rng) {
    return {uniform(rng, 100, 299), uniform(rng, 800, 899), uniform(rng, 350, 399), uniform(rng, 970, 998)};
}

void PrepareBoard(rules::Board& board, std::mt19937& rng) {
    board[rules::SLOT_COUNT / 3 - 1] = uniform(rng, 320, 329);
    board[rules::SLOT_COUNT - 1] = uniform(rng, 940, 968);
}

LocalNumber DrawFitting(const rules::Board& board, std::mt19937& rng) {
    // The open intervals of numbers that fit: between the filled slots (or the board's ends)
    // around each run of empty slots.
    struct Gap {
        int lo, hi;  // fitting numbers lo..hi
    };
    std::vector<Gap> gaps;
    int total = 0;
    int below = 0;  // the number of the last filled slot, 0 before the first
    bool empty = false;
    for (int i = 0; i <= rules::SLOT_COUNT; ++i) {
        const bool end = i == rules::SLOT_COUNT;
        const int v = end ? 0 : board[static_cast<std::size_t>(i)];
        if (!end && !rules::isFilled(v)) {
            empty = true;
            continue;
        }
        const int above = end ? rules::MAXVAL + 1 : v;
        if (empty && above - below >= 2) {
            gaps.push_back({below + 1, above - 1});
            total += above - below - 1;
        }
        empty = false;
        below = end ? below : v;
    }
    if (total == 0) {
        if (rules::filledCount(board) == rules::SLOT_COUNT) return {0, GAME_END};
        // No room between the numbers: deal any number; the loss test says what it means (one
        // that equals a number next to an empty slot may still go there).
        const int n = uniform(rng, 1, rules::MAXVAL);
        return {n, rules::checkLose(board, n).lost ? GAME_LOSE : GAME_PLAYING};
    }
    int pick = uniform(rng, 0, total - 1);
    for (const Gap& g : gaps) {
        const int width = g.hi - g.lo + 1;
        if (pick < width) return {g.lo + pick, GAME_PLAYING};
        pick -= width;
    }
    return {gaps.back().hi, GAME_PLAYING};  // not reached
}

LocalNumber NextNumber(std::deque<int>& script, const rules::Board& board, std::mt19937& rng) {
    if (!script.empty()) {
        const int n = script.front();
        script.pop_front();
        return {n, rules::checkLose(board, n).lost ? GAME_LOSE : GAME_PLAYING};
    }
    return DrawFitting(board, rng);
}

}  // namespace zorvex::tutorial
