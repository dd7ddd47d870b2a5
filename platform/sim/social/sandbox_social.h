#pragma once
// The social network's test mode: a login with a test user, approved unless scripted otherwise
// (cancelled or failed), answered in the next frame.
#include <deque>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/sim/next_frame_queue.h"
#include "platform/social_network.h"

namespace zorvex::sim {

class SandboxSocialNetwork final : public SocialNetwork {
public:
    explicit SandboxSocialNetwork(Engine& engine, std::string testUserId = "100000000000001");

    // The next logins end with this error instead (then they are approved again).
    void scriptFailure(std::string error) { failures_.push_back(std::move(error)); }

    void login(const std::vector<std::string>& permissions) override;
    bool isLoggedIn() const override { return loggedIn_; }

    std::vector<std::vector<std::string>> logins;  // the permissions of every login

private:
    std::string testUserId_;
    std::deque<std::string> failures_;
    NextFrameQueue queue_;
    bool loggedIn_ = false;
};

}  // namespace zorvex::sim
