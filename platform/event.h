#pragma once
// Multicast events. Subscribing returns a token; the handler stays subscribed while the token
// lives and is removed when the token is destroyed or reset. Raising tolerates handlers that
// subscribe or unsubscribe (themselves or others) while it runs: a handler removed during a
// raise is not called afterwards, one added during a raise is called from the next raise on.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace zorvex {

class EventToken {
public:
    EventToken() = default;
    EventToken(EventToken&&) noexcept = default;
    EventToken& operator=(EventToken&& other) noexcept {
        if (this != &other) {
            reset();
            unsubscribe_ = std::move(other.unsubscribe_);
            subscribed_ = std::move(other.subscribed_);
        }
        return *this;
    }
    EventToken(const EventToken&) = delete;
    EventToken& operator=(const EventToken&) = delete;
    ~EventToken() { reset(); }

    void reset() {
        subscribed_ = nullptr;
        if (unsubscribe_) {
            auto f = std::move(unsubscribe_);
            unsubscribe_ = nullptr;
            f();
        }
    }
    // True while the handler is still subscribed: false once reset, and once the event is gone
    // (a new event at the same address is another event).
    bool active() const { return unsubscribe_ && (!subscribed_ || subscribed_()); }

private:
    template <class...>
    friend class Event;
    EventToken(std::function<void()> unsubscribe, std::function<bool()> subscribed)
        : unsubscribe_(std::move(unsubscribe)), subscribed_(std::move(subscribed)) {}
    std::function<void()> unsubscribe_;
    std::function<bool()> subscribed_;
};

// Keeps several tokens alive together (a controller's subscriptions).
class EventTokens {
public:
    void add(EventToken token) { tokens_.push_back(std::move(token)); }
    EventTokens& operator+=(EventToken token) {
        add(std::move(token));
        return *this;
    }
    void clear() { tokens_.clear(); }
    std::size_t size() const { return tokens_.size(); }

private:
    std::vector<EventToken> tokens_;
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() : state_(std::make_shared<State>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    // A raise under way when the event is destroyed calls no further handler.
    ~Event() { state_->entries.clear(); }

    [[nodiscard]] EventToken subscribe(Handler handler) {
        const std::uint64_t id = ++state_->nextId;
        state_->entries.push_back({id, std::make_shared<Handler>(std::move(handler))});
        std::weak_ptr<State> weak = state_;
        return EventToken(
            [weak, id] {
                if (auto state = weak.lock()) state->remove(id);
            },
            [weak, id] {
                auto state = weak.lock();
                return state && state->contains(id);
            });
    }

    // Calls every handler subscribed when the raise began and still subscribed when its turn comes.
    // A handler may destroy the event itself (a button torn down by its own click): the raise
    // holds the shared state, never the event.
    void raise(Args... args) const {
        const std::shared_ptr<State> state = state_;
        if (state->entries.empty()) return;
        const std::vector<Entry> snapshot = state->entries;
        for (const Entry& entry : snapshot) {
            if (!state->contains(entry.id)) continue;
            std::shared_ptr<Handler> keep = entry.handler;  // survives its own unsubscription
            (*keep)(args...);
        }
    }
    void operator()(Args... args) const { raise(args...); }

    std::size_t handlerCount() const { return state_->entries.size(); }
    void clear() { state_->entries.clear(); }

private:
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<Handler> handler;
    };
    struct State {
        std::vector<Entry> entries;
        std::uint64_t nextId = 0;
        void remove(std::uint64_t id) {
            std::erase_if(entries, [id](const Entry& e) { return e.id == id; });
        }
        bool contains(std::uint64_t id) const {
            for (const Entry& e : entries)
                if (e.id == id) return true;
            return false;
        }
    };
    std::shared_ptr<State> state_;
};

}  // namespace zorvex
