#include "platform/sim/social/sandbox_social.h"

namespace zorvex::sim {

SandboxSocialNetwork::SandboxSocialNetwork(Engine& engine, std::string testUserId)
    : engine_(engine), testUserId_(std::move(testUserId)) {
    pass_ = engine_.addPass(Phase::Input, [this](double) {
        while (!pending_.empty() && pending_.front().first < engine_.frame()) {
            const SocialLoginResult result = std::move(pending_.front().second);
            pending_.pop_front();
            loggedIn_ = result.loggedIn;
            loggedInEvent.raise(result);
        }
    });
}

void SandboxSocialNetwork::login(const std::vector<std::string>& permissions) {
    logins.push_back(permissions);
    SocialLoginResult result{true, testUserId_, {}};
    if (!failures_.empty()) {
        result = SocialLoginResult{false, {}, std::move(failures_.front())};
        failures_.pop_front();
    }
    pending_.emplace_back(engine_.frame(), std::move(result));
}

}  // namespace zorvex::sim
