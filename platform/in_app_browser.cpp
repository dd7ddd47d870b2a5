/*
 * Queues browser notifications for a later frame, keeps the installed browser, and masks user keys
 * in addresses. later() stamps each notification with the engine's frame, and an Input pass runs
 * deliver(), which calls those from earlier frames in the order they were queued. While no browser
 * is installed, current() supplies one that shows nothing.
 */
#include "platform/in_app_browser.h"

#include "platform/log.h"

namespace zorvex {
namespace {

// Shows nothing: the refusal is logged and the browser is closed again at once.
class NoBrowser final : public InAppBrowser {
public:
    NoBrowser() : InAppBrowser(Engine::current()) {}
    void open(const std::string& url) override {
        Log::error("no in-app browser on this platform: " + maskUserKey(url) + " not shown");
        later([this] { closedEvent.raise(); });
    }
    void close() override {}
    void clearCache() override {}
    bool isOpen() const override { return false; }
};

std::shared_ptr<InAppBrowser>& installed() {
    static std::shared_ptr<InAppBrowser> browser;
    return browser;
}

}  // namespace

InAppBrowser::InAppBrowser(Engine& engine) : engine_(engine), link_(engine.link()) {
    // Order -50 delivers ahead of Input passes with the default order 0. pass_ is declared last,
    // so the pass is removed before pending_ is destroyed.
    pass_ = engine_.addPass(Phase::Input, [this](double) { deliver(); }, -50);
}

InAppBrowser::~InAppBrowser() = default;

void InAppBrowser::later(std::function<void()> notify) {
    if (!engineAlive()) return;
    pending_.emplace_back(engine_.frame(), std::move(notify));
}

void InAppBrowser::deliver() {
    const std::uint64_t now = engine_.frame();
    // Only what was asked before this frame; a handler may queue more, which waits a frame.
    std::size_t due = 0;
    while (due < pending_.size() && pending_[due].first < now) ++due;
    // Due entries leave pending_ before the first is called, so a handler that calls later() does
    // not change the container being walked.
    std::deque<std::pair<std::uint64_t, std::function<void()>>> run;
    for (std::size_t i = 0; i < due; ++i) {
        run.push_back(std::move(pending_.front()));
        pending_.pop_front();
    }
    for (auto& [frame, notify] : run) notify();
}

InAppBrowser& InAppBrowser::current() {
    auto& b = installed();
    // The default follows the current engine (tests make one engine after another).
    if (!b || (dynamic_cast<NoBrowser*>(b.get()) && (!b->engineAlive() || &b->engine() != &Engine::current())))
        b = std::make_shared<NoBrowser>();
    return *b;
}

std::shared_ptr<InAppBrowser> InAppBrowser::install(std::shared_ptr<InAppBrowser> browser) {
    // Moving out empties the slot; if browser is null it stays empty and the next current() makes
    // a default.
    auto previous = std::move(installed());
    installed() = std::move(browser);
    return previous;
}

std::string maskUserKey(std::string_view url) {
    std::string out(url);
    const std::size_t query = out.find('?');
    if (query == std::string::npos) return out;
    std::size_t at = query + 1;
    while (at < out.size()) {
        std::size_t end = out.find_first_of("&#", at);
        if (end == std::string::npos) end = out.size();
        const std::string_view part(out.data() + at, end - at);
        // Matches at the start of a parameter, so "monkey=1" stays; an empty "key=" has nothing to
        // mask.
        if (part.size() > 4 && part.substr(0, 4) == "key=") {
            out.replace(at + 4, end - at - 4, "****");
            // The mask can change the length, so end is set anew: 4 for "key=" plus 4 stars.
            // "p?key=abc&a=1" becomes "p?key=****&a=1".
            end = at + 8;
        }
        if (end >= out.size() || out[end] == '#') break;
        at = end + 1;
    }
    return out;
}

}  // namespace zorvex
