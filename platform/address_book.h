#pragma once
// The device's address book, as the game sees it: contacts are asked for a page at a time and
// each page arrives as an event on the main thread (never inside the call). An empty page
// means the book has no more contacts from that position.
#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"

namespace zorvex {

struct AddressBookContact {
    std::string name;
    std::vector<std::string> phones;
};

class AddressBook {
public:
    virtual ~AddressBook() = default;
    // Asks for `count` contacts from position `from` (the first contact is at 1). Answer: pageEvent.
    virtual void requestPage(int from, int count) = 0;

    Event<const std::vector<AddressBookContact>&> pageEvent;

    static AddressBook& current();
    static std::shared_ptr<AddressBook> install(std::shared_ptr<AddressBook> book);
};

// No address book on this device: nothing is ever delivered, and nothing is read.
class NoAddressBook final : public AddressBook {
public:
    void requestPage(int, int) override {}
};

}  // namespace zorvex
