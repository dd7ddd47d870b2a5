#pragma once
// The server's web pages: the help pages, the terms page the sign-in screen opens, the claim
// page after an instant-jackpot win and the daily prize page.
#include <string_view>
#include <vector>

namespace zorvex::server {

class Router;
struct Services;

void registerWebPages(Router& router, Services& services);
// The tables of the web pages (the claim page's sessions), as append-only migrations.
const std::vector<std::string_view>& webMigrations();

}  // namespace zorvex::server
