#pragma once
// How the sandboxes answer: each answer runs from the next frame on (never inside the request),
// in the order asked, on the main thread.
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

#include "platform/engine.h"

namespace zorvex::sim {

class NextFrameQueue {
public:
    explicit NextFrameQueue(Engine& engine);
    void later(std::function<void()> answer);

private:
    void deliver();
    Engine& engine_;
    std::deque<std::pair<std::uint64_t, std::function<void()>>> pending_;
    PassToken pass_;
};

}  // namespace zorvex::sim
