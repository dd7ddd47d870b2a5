/*
 * Formats a double by rounding its decimal text instead of the floating-point value. The magnitude
 * is printed with 60 decimals, cut at the wanted place and raised by one unit when the first
 * dropped digit is 5 or more. Sign, commas and fraction are joined last, from the rounded digits.
 */
#include "net/records/number_format.h"

#include <cmath>
#include <cstdio>

namespace zorvex {

std::string FormatNumber(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 15) decimals = 15;
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    const bool negative = std::signbit(value);
    // Enough digits to see whether the dropped part is below, at or above one half.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.60f", std::fabs(value));
    std::string digits(buffer);
    const std::size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string fraction = digits.substr(point + 1);
    std::string kept = fraction.substr(0, static_cast<std::size_t>(decimals));
    const bool roundUp = fraction[static_cast<std::size_t>(decimals)] >= '5';
    if (roundUp) {
        // Add one unit in the last kept place, carrying into the whole part.
        std::string all = whole + kept;
        std::size_t i = all.size();
        while (i > 0) {
            --i;
            if (all[i] == '9') {
                all[i] = '0';
            } else {
                ++all[i];
                break;
            }
            // Reached with i at 0 only when every digit was 9: 99.5 with 0 decimals goes from "99"
            // to "00" to "100".
            if (i == 0) all.insert(all.begin(), '1');
        }
        whole = all.substr(0, all.size() - kept.size());
        kept = all.substr(all.size() - kept.size());
    }
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // 1234567 gets commas before indexes 1 and 4, where 6 and 3 digits remain.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped.push_back(',');
        grouped.push_back(whole[i]);
    }
    bool zero = true;
    for (char c : whole + kept)
        if (c != '0') zero = false;
    // -0.001 with 2 decimals keeps only zeros, so it shows as "0.00" without a minus.
    std::string out = negative && !zero ? "-" : "";
    out += grouped;
    if (decimals > 0) out += "." + kept;
    return out;
}

}  // namespace zorvex
