#pragma once
// Sign-in through the social network ("social_login" of "actions/user.php"). The client sends
// the access token the network issued; the server checks it with the network's key (the setting
// "social_key") and signs in the account bound to the token's social id, or creates one bound to
// it. A forged or expired token is refused with ERROR_SOCIAL_NOT_VERIFIED and nothing changes.
// The e-mail and the social id are never credentials on their own.
#include <string_view>
#include <vector>

namespace zorvex::server {

class Router;
struct Services;

// The migrations of the binding table (a storage module of its own, "social_accounts").
const std::vector<std::string_view>& socialAccountMigrations();

void registerSocialLogin(Router& router, Services& services);

}  // namespace zorvex::server
