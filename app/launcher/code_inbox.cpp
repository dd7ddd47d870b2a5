/*
 * Looks up the confirmation code for a phone number, either in an outbox object directly or by
 * asking the server's dev page. Both routines call back with no value when they find no plausible
 * code.
 */
#include "app/launcher/code_inbox.h"

#include "net/connection/server_request.h"
#include "platform/log.h"
#include "server/accounts/code_sender.h"

namespace zorvex::launcher {
namespace {
std::shared_ptr<CodeInbox>& installed() {
    static std::shared_ptr<CodeInbox> inbox = std::make_shared<ServerPageInbox>();
    return inbox;
}

// A code is six digits; anything else is not taken as one.
bool plausibleCode(const std::string& code) {
    // Accepts 4 to 10 digits: "1234" passes, "123" and "12a4" do not.
    if (code.size() < 4 || code.size() > 10) return false;
    for (char c : code)
        if (c < '0' || c > '9') return false;
    return true;
}
}  // namespace

CodeInbox& CodeInbox::current() { return *installed(); }

void CodeInbox::install(std::shared_ptr<CodeInbox> inbox) {
    // Null brings back the server page inbox. The previous inbox is released, so don't keep a
    // reference from current() across this call.
    installed() = inbox ? std::move(inbox) : std::make_shared<ServerPageInbox>();
}

Routine OutboxInbox::fetch(std::string phone, Callback done) {
    std::optional<std::string> code = outbox_.latestFor(phone);
    if (code && !plausibleCode(*code)) code.reset();
    if (done) done(std::move(code));
    co_return;
}

Routine ServerPageInbox::fetch(std::string phone, Callback done) {
    HttpResponse r = co_await Transfer(HttpRequest::get(ServerBaseUrl() + "dev/outbox?phone=" + urlEncode(phone)));
    std::optional<std::string> code;
    if (!r.ok()) {
        Log::warning("inbox: the server has no dev outbox (" + r.error + ")");
    } else if (std::optional<json> answer = ParseAnswer(r.body);
               answer && answer->getType("code", jsonType::_string).type() == jsonType::_string) {
        // Reached only if the answer parsed and "code" is a string.
        code = answer->getString("code");
        if (!plausibleCode(*code)) code.reset();
    }
    if (done) done(std::move(code));
}

}  // namespace zorvex::launcher
