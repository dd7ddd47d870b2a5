#pragma once
// The value record handed to every view that shows a player.
#include <cstdint>
#include <string>

namespace zorvex {

struct UserInfo {
    std::int32_t ID = 0;
    std::string name;
    std::int32_t undos = 0;
    std::int32_t score = 0;
    std::string imageFilename;  // the portrait's file name or address on the server; may be empty

    bool operator==(const UserInfo&) const = default;
};

}  // namespace zorvex
