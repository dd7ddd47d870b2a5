/*
 * Hands lookup and installation of the picker to one ServiceSlot type, passing ownership on by
 * moving the pointer.
 */
#include "platform/photo_picker.h"

#include "platform/service_slot.h"

namespace zorvex {

using Slot = ServiceSlot<PhotoPicker, NoPhotoPicker>;

PhotoPicker& PhotoPicker::current() { return Slot::current(); }
std::shared_ptr<PhotoPicker> PhotoPicker::install(std::shared_ptr<PhotoPicker> picker) {
    return Slot::install(std::move(picker));
}

}  // namespace zorvex
