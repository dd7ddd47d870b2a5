#pragma once
// Player names: which ones may be chosen and the key two names compare by. Names are compared over all of Unicode: "Ärger",
// "ärger" and "A\u0308rger" are one name.
#include <optional>
#include <string>
#include <string_view>

namespace zorvex::server {

// The name as it is stored and shown (NFC), or the reason it cannot be a player's name: not
// UTF-8, control, format or unassigned characters, no visible character, not 3 to 20 characters.
struct NameCheck {
    std::string name;
    std::string refusal;  // empty when the name is acceptable
};
NameCheck checkName(std::string_view raw);

// The key names are unique by and looked up by: the NFC form, case-folded (full Unicode case
// folding) and normalised again. Text that is not UTF-8 is its own key.
std::string nameKey(std::string_view name);

// Counts code points of UTF-8 text; std::nullopt when it is not well-formed UTF-8.
std::optional<std::size_t> codePoints(std::string_view text);

}  // namespace zorvex::server
