#pragma once
// What the start-up needs of the phone sign-in modal (the keypad, the number and the code): it
// opens the modal with its callbacks and reads or sets a few of its parts. The onboarding
// screens install the opener when they register; a build without them has none, and the start-up
// then goes on as if the player had closed the modal.
#include <functional>
#include <memory>
#include <string>

namespace zorvex::startup {

class PhoneLoginView {
public:
    virtual ~PhoneLoginView() = default;
    virtual std::string phoneNumber() const = 0;
    virtual std::string code() const = 0;
    virtual void setTitle(const std::string& text) = 0;
    virtual void HideBackButtonAndOldSignin() = 0;
    virtual void setLocked(bool locked) = 0;
    virtual void EnableSubmitButton() = 0;
    virtual void DisableSubmitButton() = 0;
    virtual void showError() = 0;
};

struct PhoneLoginCallbacks {
    using Callback = std::function<void(PhoneLoginView&)>;
    Callback init;      // when the modal is shown
    Callback next;      // the number is entered
    Callback submit;    // the code is entered
    Callback username;  // "sign in with a user name"
    Callback social;    // "sign in through the social network"
    Callback close;     // back, skip or close on the number view
};

class PhoneLoginPort {
public:
    virtual ~PhoneLoginPort() = default;
    // Closes every modal and opens "PhoneLogin" with these callbacks.
    virtual void open(PhoneLoginCallbacks callbacks) = 0;
    virtual void hide() = 0;
    virtual void show() = 0;
    virtual void close() = 0;

    // Null until the onboarding screens install theirs.
    static PhoneLoginPort* current();
    static void install(std::shared_ptr<PhoneLoginPort> port);
};

}  // namespace zorvex::startup
