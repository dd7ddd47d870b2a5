/*
 * Keeps a list of test accounts with one current, and turns each login() into a result that is
 * fixed at the call and raised later through the queue. A useAccount() in between does not change
 * that answer, and isLoggedIn() keeps its old value until it runs.
 */
#include "platform/sim/social/sandbox_social.h"

#include <chrono>

namespace zorvex::sim {

SandboxSocialNetwork::SandboxSocialNetwork(Engine& engine, std::string testUserId)
    : engine_(engine), queue_(engine) {
    accounts_.push_back({std::move(testUserId), "Sandbox Player", "sandbox.player@example.com"});
}

SandboxSocialNetwork::SandboxSocialNetwork(Engine& engine, TokenSigner signer, double tokenLifeSeconds)
    : SandboxSocialNetwork(engine) {
    signer_ = std::move(signer);
    tokenLifeSeconds_ = tokenLifeSeconds;
}

void SandboxSocialNetwork::useAccount(SandboxSocialAccount account) {
    for (std::size_t i = 0; i < accounts_.size(); ++i) {
        if (accounts_[i].userId == account.userId) {
            accounts_[i] = std::move(account);
            current_ = i;
            return;
        }
    }
    accounts_.push_back(std::move(account));
    current_ = accounts_.size() - 1;
}

void SandboxSocialNetwork::login(const std::vector<std::string>& permissions) {
    logins.push_back(permissions);
    const SandboxSocialAccount& a = account();
    SocialLoginResult result{true, a.userId, {}, {}, a.name, a.email};
    if (signer_) {
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(engine_.clock().utcNow().time_since_epoch());
        // The expiry is in milliseconds: a life of 3600 seconds adds 3600000. Without a signer the
        // token stays empty.
        result.accessToken = signer_(a, now.count() + static_cast<std::int64_t>(tokenLifeSeconds_ * 1000));
    }
    if (!failures_.empty()) {
        // Replaces the whole result, token included, and its delivery also ends an earlier
        // successful login.
        result = SocialLoginResult{false, {}, std::move(failures_.front())};
        failures_.pop_front();
    }
    queue_.later([this, result = std::move(result)] {
        loggedIn_ = result.loggedIn;
        loggedInEvent.raise(result);
    });
}

}  // namespace zorvex::sim
