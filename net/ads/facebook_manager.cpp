/*
 * Runs a social login with one pending pair of callbacks: Login stores the pair, makes sure it
 * listens to the current network and starts the login; onLoggedIn fills the session, then calls
 * one of the two.
 */
#include "net/ads/facebook_manager.h"

#include "game/session/game.h"
#include "platform/log.h"

namespace zorvex {

FacebookManager& FacebookManager::instance() {
    static FacebookManager manager;
    return manager;
}

void FacebookManager::Login(Callback callback, Callback errorCallback) {
    callback_ = std::move(callback);
    errorCallback_ = std::move(errorCallback);
    SocialNetwork& network = SocialNetwork::current();
    // Repeated logins share one subscription, so a result is not handled twice; another installed
    // network or an inactive token renews it.
    if (subscribed_ != &network || !token_.active()) {
        token_ = network.loggedInEvent.subscribe([this](const SocialLoginResult& r) { onLoggedIn(r); });
        subscribed_ = &network;
    }
    network.login({"public_profile", "email"});
}

void FacebookManager::onLoggedIn(const SocialLoginResult& result) {
    // Both are emptied before either runs, so a callback can start another login without losing
    // its new pair.
    auto ok = std::exchange(callback_, nullptr);
    auto error = std::exchange(errorCallback_, nullptr);
    if (result.loggedIn) {
        Game::fbUserID = result.userId;
        if (!result.accessToken.empty()) Game::fbAccessToken = result.accessToken;
        Game::setFbUsername(result.name);
        email_ = result.email;
        if (ok) ok();
    } else {
        Log::log("social: login failed: " + result.error);
        if (error) error();
    }
}

}  // namespace zorvex
