#pragma once
// The contact list's controllers, and the hand-over that lets the board's invitation open it.
#include <memory>

#include "game/undo/contacts_picker.h"

namespace zorvex::home {

void RegisterContactsControllers();

// The invitation's contact picker: the address-book list. Hands back the ticked contacts, or
// nothing when the list is closed.
class ContactListPicker final : public board::ContactsPicker {
public:
    bool available() const override { return true; }
    void ShowContacts(Done done) override;
};

}  // namespace zorvex::home
