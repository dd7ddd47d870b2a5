#pragma once
// The server's web pages: the help pages, the terms page the sign-in screen opens, the claim
// page after an instant-jackpot win and the daily prize page.
namespace zorvex::server {

class Router;
struct Services;

void registerWebPages(Router& router, Services& services);

}  // namespace zorvex::server
