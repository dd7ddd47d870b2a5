/*
 * Passes each link to the current listeners, or queues it in arrival order until one subscribes.
 */
#include "platform/deep_links.h"

namespace zorvex {

DeepLinks& DeepLinks::current() {
    static DeepLinks links;
    return links;
}

void DeepLinks::open(std::string url) {
    if (opened_.handlerCount() == 0) {
        pending_.push_back(std::move(url));
        return;
    }
    opened_.raise(url);
}

EventToken DeepLinks::listen(Listener listener) {
    EventToken token = opened_.subscribe(listener);
    while (!pending_.empty()) {
        const std::string url = std::move(pending_.front());
        // Removed before the call, so a nested listen() cannot deliver it again.
        pending_.pop_front();
        listener(url);
    }
    return token;
}

}  // namespace zorvex
