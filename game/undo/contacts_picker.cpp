/*
 * Routes both static calls to one slot type, which stays out of the header.
 */
#include "game/undo/contacts_picker.h"

#include "platform/service_slot.h"

namespace zorvex::board {

namespace {
using Slot = ServiceSlot<ContactsPicker, NoContactsPicker>;
}

ContactsPicker& ContactsPicker::current() { return Slot::current(); }
std::shared_ptr<ContactsPicker> ContactsPicker::install(std::shared_ptr<ContactsPicker> picker) {
    // Moving the by-value pointer spares a reference-count update.
    return Slot::install(std::move(picker));
}

}  // namespace zorvex::board
