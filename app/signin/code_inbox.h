#pragma once
// Where the game finds the confirmation code a phone sign-up sends. On a phone the code comes
// in a text message; in local mode the embedded server's dev outbox holds it (the launcher
// installs an inbox that reads it), and a dev-mode server elsewhere serves it on its
// "dev/outbox" page. The start-up shows it to the player as an arriving message. Codes are
// never logged.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/routine.h"

namespace zorvex {

class CodeInbox {
public:
    using Callback = std::function<void(std::optional<std::string>)>;
    virtual ~CodeInbox() = default;
    // Looks up the last code sent to `phone`; `done` gets it, or nullopt when there is none.
    virtual Routine fetch(std::string phone, Callback done) = 0;

    // The inbox the game uses (a server-page inbox until one is installed).
    static CodeInbox& current();
    static void install(std::shared_ptr<CodeInbox> inbox);
};

// Asks a dev-mode server's "dev/outbox?phone=" page.
class ServerPageInbox final : public CodeInbox {
public:
    Routine fetch(std::string phone, Callback done) override;
};

// Whether `code` can be a confirmation code (4 to 10 digits); an inbox passes on nothing else.
bool PlausibleCode(const std::string& code);

}  // namespace zorvex
