#pragma once
// Integer reading of texts the server sends as numbers.
#include <cstdint>
#include <optional>
#include <string_view>

namespace zorvex {

// A whole number as the common integer parser takes it: surrounding white space allowed, an
// optional sign, decimal digits, within 32 bits. Anything else gives nullopt.
std::optional<std::int32_t> parseInt32(std::string_view text);

// The lenient reading: the value of a whole-number text, otherwise 0 ("-12" is -12, "12a"
// and "" are 0).
inline std::int32_t lenientInt(std::string_view text) { return parseInt32(text).value_or(0); }

}  // namespace zorvex
