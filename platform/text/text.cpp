/*
 * Trims by narrowing the view, copying nothing; input made only of trimmed characters gives an
 * empty view.
 */
#include "platform/text/text.h"

namespace zorvex {

std::string_view trimmed(std::string_view s, std::string_view chars) {
    const std::size_t begin = s.find_first_not_of(chars);
    if (begin == std::string_view::npos) return s.substr(s.size());
    return s.substr(begin, s.find_last_not_of(chars) - begin + 1);
}

}  // namespace zorvex
