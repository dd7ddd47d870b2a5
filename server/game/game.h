#pragma once
// The game actions of "actions/game.php": "newgame", "getnumber", "undo", "free_undo" and
// "speedplay".
namespace zorvex::server {

class Router;
struct Services;

void registerGameActions(Router& router, Services& services);

}  // namespace zorvex::server
