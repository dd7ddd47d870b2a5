#pragma once
// The share sheet's test mode. Every share is recorded (what was shared, and the target picked
// or that the sheet was cancelled). Headless the sheet answers in the next frame with the
// scripted choice (by default the first target); in the window it is a small chooser over the
// game ("ShareSheet/Panel": the text and address shown, one button per target under
// "ShareSheet/Panel/Targets", named as the target, and "ShareSheet/Panel/Cancel"), and a tap on
// the dimmed backdrop cancels it too.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/event.h"
#include "platform/scene/node.h"
#include "platform/share_sheet.h"
#include "platform/sim/next_frame_queue.h"

namespace zorvex::sim {

class SandboxShareSheet final : public ShareSheet {
public:
    static constexpr const char* kRoot = "ShareSheet";
    static constexpr const char* kTargets[] = {"Messages", "Mail", "Copy Link"};

    struct Shared {
        ShareContent content;
        ShareResult result = ShareResult::Cancelled;
        std::string target;  // empty unless Completed
    };

    // `chooser`: show the chooser in the scene graph (the window) instead of answering at once.
    SandboxShareSheet(Engine& engine, bool chooser);
    ~SandboxShareSheet() override;

    void share(ShareContent content, Done done) override;

    // Headless: the next shares pick these targets (nullopt cancels); then the first target.
    void scriptChoice(std::optional<std::string> target) { script_.push_back(std::move(target)); }
    // The chooser is on screen (window mode), and picks a target or cancels as a tap would.
    bool chooserOpen() const { return root_.get() != nullptr; }
    void pick(const std::string& target);
    void cancel();

    // Every share that has ended, in order.
    std::vector<Shared> shared;

private:
    void openChooser();
    void finish(ShareResult result, const std::string& target);

    Engine& engine_;
    bool chooser_;
    NextFrameQueue queue_;
    std::deque<std::optional<std::string>> script_;
    std::optional<ShareContent> pending_;
    Done done_;
    scene::Node::Handle root_;
    EventTokens taps_;
};

}  // namespace zorvex::sim
