#pragma once
// The social network's test mode: test accounts of its own (one of them logs in), a login
// approved unless scripted otherwise (cancelled or failed), answered in the next frame. A login
// issues an access token for the account with an expiry, signed by the token signer the
// launcher hands over (the network's key, which the game server holds too), so the server can
// check that the network really signed the player in.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/sim/next_frame_queue.h"
#include "platform/social_network.h"

namespace zorvex::sim {

struct SandboxSocialAccount {
    std::string userId;
    std::string name;
    std::string email;  // empty: the player did not grant the e-mail
};

class SandboxSocialNetwork final : public SocialNetwork {
public:
    // The token of `account`, valid until `expiresMs` (Unix milliseconds).
    using TokenSigner = std::function<std::string(const SandboxSocialAccount& account, std::int64_t expiresMs)>;

    explicit SandboxSocialNetwork(Engine& engine, std::string testUserId = "100000000000001");
    SandboxSocialNetwork(Engine& engine, TokenSigner signer, double tokenLifeSeconds = 3600);

    // Adds a test account (or replaces the one with its id) and makes it the one that logs in.
    void useAccount(SandboxSocialAccount account);
    const SandboxSocialAccount& account() const { return accounts_.at(current_); }
    const std::vector<SandboxSocialAccount>& accounts() const { return accounts_; }
    // The next logins end with this error instead (then they are approved again).
    void scriptFailure(std::string error) { failures_.push_back(std::move(error)); }

    void login(const std::vector<std::string>& permissions) override;
    bool isLoggedIn() const override { return loggedIn_; }

    std::vector<std::vector<std::string>> logins;  // the permissions of every login

private:
    Engine& engine_;
    TokenSigner signer_;
    double tokenLifeSeconds_ = 3600;
    std::vector<SandboxSocialAccount> accounts_;
    std::size_t current_ = 0;
    std::deque<std::string> failures_;
    NextFrameQueue queue_;
    bool loggedIn_ = false;
};

}  // namespace zorvex::sim
