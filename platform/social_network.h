#pragma once
// The social network's SDK, as the game sees it: a login whose result comes back as an event
// on the main thread (never inside the call), and the prepared picture request.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"

namespace zorvex {

struct SocialLoginResult {
    bool loggedIn = false;
    std::string userId;  // the network's id of the player when logged in
    std::string error;   // why not, otherwise
    // When logged in: the access token the game server verifies (never logged), and the
    // player's name and e-mail on the network (the e-mail may be empty: not granted).
    std::string accessToken;
    std::string name;
    std::string email;
};

class SocialNetwork {
public:
    virtual ~SocialNetwork() = default;
    // Answer: loggedIn.
    virtual void login(const std::vector<std::string>& permissions) = 0;
    virtual bool isLoggedIn() const = 0;

    Event<const SocialLoginResult&> loggedInEvent;

    static SocialNetwork& current();
    static std::shared_ptr<SocialNetwork> install(std::shared_ptr<SocialNetwork> network);
};

// No social network installed: every login fails, answered at once (it has no frame to wait for).
class NoSocialNetwork : public SocialNetwork {
public:
    void login(const std::vector<std::string>&) override {
        loggedInEvent.raise(SocialLoginResult{false, {}, "No social network on this device"});
    }
    bool isLoggedIn() const override { return false; }
};

}  // namespace zorvex
