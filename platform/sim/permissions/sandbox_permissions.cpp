/*
 * Plays the user's part in permission prompts. The answer is picked when request is called, but
 * the sets of granted and refused permissions change only in the queued callback, just before
 * answeredEvent and then resumedEvent are raised.
 */
#include "platform/sim/permissions/sandbox_permissions.h"

namespace zorvex::sim {

SandboxPermissions::SandboxPermissions(Engine& engine) : queue_(engine) {}

void SandboxPermissions::request(std::string_view permission) {
    const std::string p(permission);
    requests.push_back(p);
    // Android answers at once, without a prompt, for a permission granted or refused for good.
    Answer answer = Answer::Grant;
    // The first two cases leave the scripted answers untouched for later requests; with no script
    // left, the request is granted.
    if (granted(p)) {
        answer = Answer::Grant;
    } else if (deniedForever_.count(p)) {
        answer = Answer::DenyForever;
    } else if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    queue_.later([this, p, answer] {
        if (answer == Answer::Grant) {
            granted_.insert(p);
        } else {
            // A second refusal, or one with "don't ask again", is for good.
            if (answer == Answer::DenyForever || deniedOnce_.count(p)) deniedForever_.insert(p);
            deniedOnce_.insert(p);
        }
        answeredEvent.raise(p, answer == Answer::Grant);
        resumedEvent.raise();
    });
}

// True only between a first refusal and a final one, and not once the permission is granted.
bool SandboxPermissions::shouldShowRationale(std::string_view permission) const {
    const std::string p(permission);
    return deniedOnce_.count(p) > 0 && deniedForever_.count(p) == 0 && !granted(p);
}

bool SandboxPermissions::openApplicationSettings() {
    ++settingsOpened;
    queue_.later([this] {
        // A grant made in the settings also lifts a refusal that was for good.
        for (const std::string& p : pendingGrant_) {
            granted_.insert(p);
            deniedForever_.erase(p);
        }
        pendingGrant_.clear();
        resumedEvent.raise();
    });
    return true;
}

}  // namespace zorvex::sim
