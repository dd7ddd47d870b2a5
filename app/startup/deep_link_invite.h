#pragma once
// The invitation code a link carries: its query (after "?") is split at commas, and the first
// trimmed part that starts with "invite" (any case) gives the text after its first "=". Empty
// when there is none.
#include <string>
#include <string_view>

namespace zorvex::startup {

std::string InviteCodeFromLink(std::string_view url);

}  // namespace zorvex::startup
