/*
 * Forwards access to the process-wide push service, and its replacement, to one shared slot whose
 * fallback type is NoPushNotifications.
 */
#include "platform/push.h"

#include "platform/service_slot.h"

namespace zorvex {

using Slot = ServiceSlot<PushNotifications, NoPushNotifications>;

PushNotifications& PushNotifications::current() { return Slot::current(); }
std::shared_ptr<PushNotifications> PushNotifications::install(std::shared_ptr<PushNotifications> push) {
    return Slot::install(std::move(push));
}

}  // namespace zorvex
