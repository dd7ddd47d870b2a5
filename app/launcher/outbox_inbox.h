#pragma once
// The confirmation-code inbox of local mode: it reads the embedded server's dev outbox directly.
#include "app/signin/code_inbox.h"

namespace zorvex::server {
class DevOutbox;
}

namespace zorvex::launcher {

// The outbox must outlive the inbox.
class OutboxInbox final : public CodeInbox {
public:
    explicit OutboxInbox(const server::DevOutbox& outbox) : outbox_(outbox) {}
    Routine fetch(std::string phone, Callback done) override;

private:
    const server::DevOutbox& outbox_;
};

}  // namespace zorvex::launcher
