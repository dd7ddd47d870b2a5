#pragma once
// Links that open the app (an invitation tapped in a message): the native-services kit hands
// each to the app. A link that arrives while nobody listens is kept, the way a phone keeps the
// link that launched the app, and goes to the first listener; later links go to every listener
// as they arrive. On the desktop the links come from the command line (--link URL).
#include <deque>
#include <functional>
#include <string>

#include "platform/event.h"

namespace zorvex {

class DeepLinks {
public:
    using Listener = std::function<void(const std::string& url)>;

    static DeepLinks& current();

    // A link the system opened the app with (or sent it while running).
    void open(std::string url);
    // Listens until the token goes; links kept for a listener are handed over at once.
    [[nodiscard]] EventToken listen(Listener listener);
    // Forgets kept links (a new run of the app).
    void clear() { pending_.clear(); }

private:
    Event<const std::string&> opened_;
    std::deque<std::string> pending_;
};

}  // namespace zorvex
