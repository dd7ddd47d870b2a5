#include "platform/event.h"

#include <gtest/gtest.h>

#include <optional>

namespace zorvex {

TEST(Event, TokenUnsubscribesOnDestruction) {
    Event<int> event;
    int sum = 0;
    {
        EventToken token = event.subscribe([&](int v) { sum += v; });
        event.raise(2);
    }
    event.raise(5);
    EXPECT_EQ(sum, 2);
    EXPECT_EQ(event.handlerCount(), 0u);
}

TEST(Event, HandlerMayUnsubscribeItselfAndOthersDuringRaise) {
    Event<> event;
    std::vector<std::string> calls;
    std::optional<EventToken> first, second, third;
    first = event.subscribe([&] {
        calls.push_back("first");
        first.reset();   // itself
        third.reset();   // a later one: must not run in this raise
    });
    second = event.subscribe([&] { calls.push_back("second"); });
    third = event.subscribe([&] { calls.push_back("third"); });
    event.raise();
    event.raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "second"}));
}

TEST(Event, SubscribingDuringRaiseTakesEffectNextTime) {
    Event<> event;
    int late = 0;
    EventTokens tokens;
    EventToken outer = event.subscribe([&] {
        if (tokens.size() == 0) tokens += event.subscribe([&] { ++late; });
    });
    event.raise();
    EXPECT_EQ(late, 0);
    event.raise();
    EXPECT_EQ(late, 1);
}

TEST(Event, TokenOutlivingTheEventIsHarmless) {
    EventToken token;
    {
        Event<> event;
        token = event.subscribe([] {});
        EXPECT_TRUE(token.active());
    }
    EXPECT_FALSE(token.active()) << "the event it was subscribed to is gone";
    token.reset();  // the event is gone: nothing to remove, nothing to crash
    EXPECT_FALSE(token.active());
}

}  // namespace zorvex

namespace zorvex {

TEST(Event, HandlerMayDestroyTheEventItIsRaisedFrom) {
    // A button whose click handler tears the button down: the rest of the raise must neither
    // touch the destroyed event nor call the handlers that went with it.
    auto event = std::make_unique<Event<int>>();
    std::vector<int> calls;
    EventToken first = event->subscribe([&](int v) {
        calls.push_back(v);
        event.reset();
    });
    EventToken second = event->subscribe([&](int v) { calls.push_back(v * 10); });
    event->raise(1);
    EXPECT_EQ(calls, std::vector<int>{1});
    first.reset();  // tokens of a destroyed event stay harmless
    EXPECT_FALSE(first.active());
}

}  // namespace zorvex
