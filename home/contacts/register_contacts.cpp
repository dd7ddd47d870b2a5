/*
 * Registers the contact list's controller unless it is already known, and adapts the list's two
 * callbacks to the picker's single Done.
 */
#include "home/contacts/register_contacts.h"

#include "home/contacts/contact_list.h"
#include "platform/scene/layout_file.h"

namespace zorvex::home {

void RegisterContactsControllers() {
    if (!scene::ComponentRegistry::has("ContactList")) ContactList::registerType();
}

void ContactListPicker::ShowContacts(Done done) {
    // One answer only, whichever of the two comes.
    auto once = std::make_shared<Done>(std::move(done));
    ContactList::ShowContacts(
        [once](const std::string& text) {
            // The exchange empties the shared holder before the call, so a later callback finds
            // nothing.
            if (Done d = std::exchange(*once, nullptr)) d(text);
        },
        [once] {
            if (Done d = std::exchange(*once, nullptr)) d(std::nullopt);
        });
}

}  // namespace zorvex::home
