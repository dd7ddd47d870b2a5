#pragma once
// Runtime permissions as an Android test device answers them, scripted: each request takes the
// next scripted answer (grant, deny, or deny and "don't ask again"), answered in the next
// frame and followed by the return to the foreground. The settings screen is recorded.
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/permissions.h"
#include "platform/sim/next_frame_queue.h"

namespace zorvex::sim {

class SandboxPermissions final : public Permissions {
public:
    enum class Answer { Grant, Deny, DenyForever };

    explicit SandboxPermissions(Engine& engine);

    void scriptAnswer(Answer answer) { answers_.push_back(answer); }
    void grant(std::string_view permission) { granted_.insert(std::string(permission)); }
    // The user turned it on in the settings screen (takes effect at the next resume).
    void grantInSettings(std::string_view permission) { pendingGrant_.insert(std::string(permission)); }

    bool granted(std::string_view permission) const override { return granted_.count(std::string(permission)) > 0; }
    void request(std::string_view permission) override;
    bool shouldShowRationale(std::string_view permission) const override;
    bool openApplicationSettings() override;

    std::vector<std::string> requests;  // every permission asked, in order
    int settingsOpened = 0;

private:
    std::deque<Answer> answers_;
    std::set<std::string> granted_, pendingGrant_, deniedOnce_, deniedForever_;
    NextFrameQueue queue_;
};

}  // namespace zorvex::sim
