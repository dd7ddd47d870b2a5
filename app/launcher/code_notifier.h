#pragma once
// Local mode's text messages: every confirmation code the embedded server puts in its dev
// outbox arrives on this device as a notification (the stand-in for the text message a phone
// would get), which the player taps to type the code into the phone sign-in. The outbox calls
// from a server thread; the codes are handed to the main thread and posted there.
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/engine.h"

namespace zorvex::server {
class DevOutbox;
}
namespace zorvex::sim {
class SandboxPush;
}

namespace zorvex::launcher {

class CodeNotifier {
public:
    // The outbox and the push sandbox must outlive the notifier.
    CodeNotifier(Engine& engine, server::DevOutbox& outbox, sim::SandboxPush& push);
    ~CodeNotifier();
    CodeNotifier(const CodeNotifier&) = delete;
    CodeNotifier& operator=(const CodeNotifier&) = delete;

private:
    struct Inbox {
        std::mutex mutex;
        std::deque<std::pair<std::string, std::string>> messages;  // phone, code
    };
    void post();
    server::DevOutbox& outbox_;
    sim::SandboxPush& push_;
    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
    PassToken pass_;
};

}  // namespace zorvex::launcher
