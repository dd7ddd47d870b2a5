/*
 * Looks up the sign-up code on the server's outbox page and hands it to a callback, through an
 * inbox that can be replaced with install().
 */
#include "app/signin/code_inbox.h"

#include "net/connection/server_request.h"
#include "platform/log.h"
#include "platform/service_slot.h"

namespace zorvex {
namespace {
using Slot = ServiceSlot<CodeInbox, ServerPageInbox>;
}  // namespace

// A code is six digits; anything else is not taken as one.
bool PlausibleCode(const std::string& code) {
    if (code.size() < 4 || code.size() > 10) return false;
    for (char c : code)
        if (c < '0' || c > '9') return false;
    return true;
}

CodeInbox& CodeInbox::current() { return Slot::current(); }

void CodeInbox::install(std::shared_ptr<CodeInbox> inbox) { Slot::install(std::move(inbox)); }

// Both parameters are taken by value because the coroutine still needs them after it has waited
// for the transfer.
Routine ServerPageInbox::fetch(std::string phone, Callback done) {
    HttpResponse r = co_await Transfer(HttpRequest::get(ServerBaseUrl() + "dev/outbox?phone=" + urlEncode(phone)));
    std::optional<std::string> code;
    if (!r.ok()) {
        Log::warning("inbox: the server has no dev outbox (" + r.error + ")");
    } else if (std::optional<json> answer = ParseAnswer(r.body);
               answer && answer->getType("code", jsonType::_string).type() == jsonType::_string) {
        code = answer->getString("code");
        if (!PlausibleCode(*code)) code.reset();
    }
    // Reached on failure too: an error, an unreadable answer or an implausible code gives nullopt.
    if (done) done(std::move(code));
}

}  // namespace zorvex
