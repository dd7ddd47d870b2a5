/*
 * Forwards reading and replacing the window shape to one ServiceSlot, parameterised with
 * FixedWindowShape, 540 by 960 by default.
 */
#include "platform/window_shape.h"

#include "platform/service_slot.h"

namespace zorvex {

using Slot = ServiceSlot<WindowShape, FixedWindowShape>;

WindowShape& WindowShape::current() { return Slot::current(); }
std::shared_ptr<WindowShape> WindowShape::install(std::shared_ptr<WindowShape> shape) { return Slot::install(std::move(shape)); }

}  // namespace zorvex
