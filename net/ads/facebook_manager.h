#pragma once
// The social-network wrapper (one instance, kept for the whole process): a login with two
// callbacks, the first when logged in and the second otherwise, over the installed network.
// The account information and portrait requests do nothing in this release beyond preparing
// the portrait's parameters.
#include <functional>
#include <map>
#include <string>

#include "platform/event.h"
#include "platform/social_network.h"

namespace zorvex {

class FacebookManager {
public:
    using Callback = std::function<void()>;

    static FacebookManager& instance();

    // Keeps the two callbacks (a new login replaces them) and starts the network's login.
    void Login(Callback callback, Callback errorCallback);
    // The network's login result: the first callback when logged in, the second otherwise;
    // each login's callbacks run once.
    // A login's account and token go to the session (Game::fbUserID, fbAccessToken, the
    // network's name).
    void onLoggedIn(const SocialLoginResult& result);
    // The e-mail of the last login (empty when not granted or not logged in).
    const std::string& Email() const { return email_; }
    void RetrieveFBAccountInfo() {}
    // The picture request's parameters; nothing is sent.
    std::map<std::string, std::string> RetrieveFacebookPortrait() const {
        return {{"type", "square"}, {"width", "512"}, {"height", "512"}};
    }

private:
    FacebookManager() = default;
    Callback callback_, errorCallback_;
    std::string email_;
    EventToken token_;
    SocialNetwork* subscribed_ = nullptr;
};

}  // namespace zorvex
