#pragma once
// "actions/iap.php": validation of store purchases. A pack is credited once per transaction id.
namespace zorvex::server {

class Router;
struct Services;

void registerStoreActions(Router& router, Services& services);

}  // namespace zorvex::server
