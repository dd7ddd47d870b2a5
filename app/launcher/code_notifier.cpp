#include "app/launcher/code_notifier.h"

#include "app/onboard/code_notification.h"
#include "platform/sim/push/sandbox_push.h"
#include "server/accounts/code_sender.h"

namespace zorvex::launcher {

CodeNotifier::CodeNotifier(Engine& engine, server::DevOutbox& outbox, sim::SandboxPush& push)
    : outbox_(outbox), push_(push) {
    // The listener holds the inbox, not the notifier: a late message after the notifier went
    // only lands in a queue nobody reads.
    std::weak_ptr<Inbox> weak = inbox_;
    outbox_.setListener([weak](const server::DevOutbox::Message& message) {
        if (auto inbox = weak.lock()) {
            std::lock_guard lock(inbox->mutex);
            inbox->messages.emplace_back(message.phone, message.code);
        }
    });
    pass_ = engine.addPass(Phase::Update, [this](double) { post(); });
}

CodeNotifier::~CodeNotifier() {
    outbox_.setListener({});
    pass_.reset();
}

void CodeNotifier::post() {
    std::deque<std::pair<std::string, std::string>> arrived;
    {
        std::lock_guard lock(inbox_->mutex);
        if (inbox_->messages.empty()) return;
        arrived.swap(inbox_->messages);
    }
    for (const auto& [phone, code] : arrived) push_.postDeviceNotification(CodeNotification::Make(phone, code));
}

}  // namespace zorvex::launcher
