/*
 * Connects the static access points to one ServiceSlot, so lookup and installation go through the
 * same slot type.
 */
#include "platform/permissions.h"

#include "platform/service_slot.h"

namespace zorvex {

using Slot = ServiceSlot<Permissions, DesktopPermissions>;

Permissions& Permissions::current() { return Slot::current(); }
std::shared_ptr<Permissions> Permissions::install(std::shared_ptr<Permissions> permissions) {
    return Slot::install(std::move(permissions));
}

}  // namespace zorvex
