#pragma once
// The in-app browser the game shows its web pages in (the prize claim page, help, terms): open
// an address, be told when the page sends the game a message and when the browser closes, and
// close it. Both notifications arrive on the main thread, never inside the call that caused
// them (at the earliest in the next frame), so a caller may subscribe after asking.
//
// Addresses of the game's own pages can carry the player's user key ("key=..."): log them only
// through maskUserKey().
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/event.h"

namespace zorvex {

class InAppBrowser {
public:
    explicit InAppBrowser(Engine& engine);
    virtual ~InAppBrowser();
    InAppBrowser(const InAppBrowser&) = delete;
    InAppBrowser& operator=(const InAppBrowser&) = delete;

    // Shows the page at `url` (a page already shown is replaced; the browser stays open).
    virtual void open(const std::string& url) = 0;
    // Closes the browser: closedEvent follows when it was open.
    virtual void close() = 0;
    // Forgets stored pages and cookies.
    virtual void clearCache() = 0;
    virtual bool isOpen() const = 0;

    Event<> closedEvent;
    Event<const std::string&> messageEvent;  // what the page sent the game

    // The browser the game uses. Until one is installed, a browser that cannot show pages: it
    // logs the refusal and closes again at once (closedEvent in the next frame), so a screen
    // waiting for the page to close goes on.
    static InAppBrowser& current();
    // Installs a browser; nullptr goes back to the default. Returns the previous one.
    static std::shared_ptr<InAppBrowser> install(std::shared_ptr<InAppBrowser> browser);

protected:
    // Runs `notify` from the next frame on, on the main thread; dropped with the browser.
    void later(std::function<void()> notify);
    Engine& engine() const { return engine_; }
    // False once the engine the browser was made for is gone.
    bool engineAlive() const { return !link_.expired(); }

private:
    void deliver();
    Engine& engine_;
    std::weak_ptr<detail::EngineLink> link_;
    std::deque<std::pair<std::uint64_t, std::function<void()>>> pending_;
    PassToken pass_;
};

// The address with the value of every "key" query parameter replaced by "****": what a log line
// may show of an address that carries the user key.
std::string maskUserKey(std::string_view url);

}  // namespace zorvex
