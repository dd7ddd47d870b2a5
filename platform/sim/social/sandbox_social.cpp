#include "platform/sim/social/sandbox_social.h"

namespace zorvex::sim {

SandboxSocialNetwork::SandboxSocialNetwork(Engine& engine, std::string testUserId)
    : testUserId_(std::move(testUserId)), queue_(engine) {}

void SandboxSocialNetwork::login(const std::vector<std::string>& permissions) {
    logins.push_back(permissions);
    SocialLoginResult result{true, testUserId_, {}};
    if (!failures_.empty()) {
        result = SocialLoginResult{false, {}, std::move(failures_.front())};
        failures_.pop_front();
    }
    queue_.later([this, result = std::move(result)] {
        loggedIn_ = result.loggedIn;
        loggedInEvent.raise(result);
    });
}

}  // namespace zorvex::sim
