#pragma once
// The tutorial round deals its numbers on the device: first the script (four numbers chosen so
// that the fourth fits nowhere), then numbers that always fit somewhere on the board.
#include <array>
#include <deque>
#include <random>

#include "game/rules/board_rules.h"

namespace zorvex::tutorial {

// A locally dealt number and what it means for the round: GAME_PLAYING (-1000) when it fits,
// GAME_LOSE (-1002) when it fits nowhere, GAME_END (-1003) with number 0 when the board is full
// and there is nothing left to deal.
struct LocalNumber {
    int number = 0;
    int status = 0;
};

// The four scripted numbers, drawn from 100-299, 800-899, 350-399 and 970-998 in that order.
std::deque<int> DealScript(std::mt19937& rng);

// The prepared board of the tutorial round: slot 11 gets 320-329, slot 33 gets 940-968.
void PrepareBoard(rules::Board& board, std::mt19937& rng);

// A number that fits and is not on the board yet: uniform over every number that lies strictly
// between the filled slots around a run of empty slots (the board's ends count as 0 and
// MAXVAL + 1), so it always has a legal slot. The work is one pass over the board, never a
// retry. When there is no such number (every empty slot sits between numbers with no room),
// the deal is any number from 1 to MAXVAL with the loss test's verdict (nearly always: it fits
// nowhere and the round ends), and on a full board nothing at all (GAME_END).
LocalNumber DrawFitting(const rules::Board& board, std::mt19937& rng);

// The next number of the round: the script's front while it lasts, then DrawFitting.
LocalNumber NextNumber(std::deque<int>& script, const rules::Board& board, std::mt19937& rng);

}  // namespace zorvex::tutorial
