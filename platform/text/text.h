#pragma once
// Small helpers over plain text, shared by every floor (the client and the server).
#include <string_view>

namespace zorvex {

// The ASCII white space: space, tab, line feed, carriage return, vertical tab, form feed.
inline constexpr std::string_view kWhiteSpace = " \t\n\r\v\f";

// `s` without the characters of `chars` at either end (a view into `s`).
std::string_view trimmed(std::string_view s, std::string_view chars = kWhiteSpace);

}  // namespace zorvex
