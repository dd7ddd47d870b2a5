/*
 * Forwards the address book's static access and installation to one shared service slot, which is
 * set up with NoAddressBook as its fallback type.
 */
#include "platform/address_book.h"

#include "platform/service_slot.h"

namespace zorvex {

using AddressBookSlot = ServiceSlot<AddressBook, NoAddressBook>;

AddressBook& AddressBook::current() { return AddressBookSlot::current(); }
std::shared_ptr<AddressBook> AddressBook::install(std::shared_ptr<AddressBook> book) {
    return AddressBookSlot::install(std::move(book));
}

}  // namespace zorvex
