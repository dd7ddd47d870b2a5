/*
 * Reads a decimal text by trimming it, taking off one sign, gathering digits in a 64-bit value and
 * checking the 32-bit range last.
 */
#include "net/records/lenient_int.h"

#include <limits>

namespace zorvex {

namespace {
bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

std::optional<std::int32_t> parseInt32(std::string_view s) {
    while (!s.empty() && isWhite(s.front())) s.remove_prefix(1);
    while (!s.empty() && isWhite(s.back())) s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // One past the maximum gets through because the sign is not applied yet: "-2147483648"
        // reads, while "2147483648" is refused below. Stopping here also keeps long digit runs
        // from overflowing 64 bits.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace zorvex
