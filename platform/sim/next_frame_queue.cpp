/*
 * Stores each answer with the frame it was queued in and runs it in the Input pass of a later
 * frame.
 */
#include "platform/sim/next_frame_queue.h"

#include <vector>

namespace zorvex::sim {

NextFrameQueue::NextFrameQueue(Engine& engine) : engine_(engine) {
    pass_ = engine_.addPass(Phase::Input, [this](double) { deliver(); });
}

void NextFrameQueue::later(std::function<void()> answer) { pending_.emplace_back(engine_.frame(), std::move(answer)); }

void NextFrameQueue::deliver() {
    const std::uint64_t now = engine_.frame();
    // Due answers leave the deque before any runs, so an answer may itself call later.
    std::vector<std::function<void()>> due;
    while (!pending_.empty() && pending_.front().first < now) {
        due.push_back(std::move(pending_.front().second));
        pending_.pop_front();
    }
    for (auto& answer : due) answer();
}

}  // namespace zorvex::sim
