#pragma once
// Where the invitation for undos gets the player's contacts: the contact list screen installs
// itself here. Until one does, the stand-in says so and hands back nothing, and the invitation
// tells the player and returns to where it was opened.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zorvex::board {

class ContactsPicker {
public:
    using Done = std::function<void(std::optional<std::string> contactsData)>;
    virtual ~ContactsPicker() = default;

    // Whether a contact list can be shown at all.
    virtual bool available() const = 0;
    // Lets the player pick contacts; `done` runs once with the data to send, or nullopt when
    // the player picked none or closed the list.
    virtual void ShowContacts(Done done) = 0;

    static ContactsPicker& current();
    // Installs `picker` (nullptr: the stand-in); returns the one it replaces.
    static std::shared_ptr<ContactsPicker> install(std::shared_ptr<ContactsPicker> picker);
};

// The stand-in: no contact list yet.
class NoContactsPicker final : public ContactsPicker {
public:
    bool available() const override { return false; }
    void ShowContacts(Done done) override {
        if (done) done(std::nullopt);
    }
};

}  // namespace zorvex::board
