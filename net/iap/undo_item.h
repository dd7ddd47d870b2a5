#pragma once
// One offer of the undo shop.
#include <cstdint>
#include <string>

namespace zorvex {

struct UndoItem {
    std::string productId;
    std::int32_t quantity = 0;  // undos in the pack
    std::string price;          // as the store formats it
};

}  // namespace zorvex
