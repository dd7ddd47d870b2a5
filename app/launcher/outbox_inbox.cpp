/*
 * Answers a code request from the outbox within the call, passing the callback a code or nothing.
 */
#include "app/launcher/outbox_inbox.h"

#include "server/accounts/code_sender.h"

namespace zorvex::launcher {

Routine OutboxInbox::fetch(std::string phone, Callback done) {
    std::optional<std::string> code = outbox_.latestFor(phone);
    // An implausible code counts as none.
    if (code && !PlausibleCode(*code)) code.reset();
    if (done) done(std::move(code));
    co_return;
}

}  // namespace zorvex::launcher
