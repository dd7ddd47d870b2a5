#pragma once
// Account actions of "actions/user.php": sign-up and sign-in by phone (with confirmation codes)
// or by user name and password, renaming, merging, the user record, reviews and the high-score
// check.
#include <string>
#include <string_view>

namespace zorvex::server {

class Router;
struct Services;

void registerAccountActions(Router& router, Services& services);

// Password hashing (argon2id) with the limits named by the setting "password_hash".
std::string hashPassword(std::string_view password, std::string_view limits);
bool verifyPassword(std::string_view hash, std::string_view password);

}  // namespace zorvex::server
