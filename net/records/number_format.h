#pragma once
// Numbers as the game shows them: thousands separators and a fixed number of decimals
// (the "N0"/"N2" forms: 1234.5 with 2 decimals is "1,234.50"). Midpoints round away from
// zero on the value's exact decimal expansion (0.125 gives "0.13"; 1.005f, which is really
// 1.00499999..., gives "1.00").
#include <string>

namespace zorvex {

std::string FormatNumber(double value, int decimals);

// A prize amount as shown: "$" followed by the amount with two decimals ("$10,000.50").
inline std::string FormatDollars(double amount) { return "$" + FormatNumber(amount, 2); }

}  // namespace zorvex
