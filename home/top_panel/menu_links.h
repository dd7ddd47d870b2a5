#pragma once
// The menu's hooks, served by the top panel while it exists: the top-players strip as the
// leaderboard drives it, the screens over the menu that hold the menu's prompts back (settings,
// profile, user search) and the profile screen the home page opens. What another screen served before (the tutorial's explanations, its overlays)
// still goes to it. Dropping the links puts the previous ones back.
#include <memory>

#include "home/neighbours.h"

namespace zorvex::home {

class MenuLinks {
public:
    MenuLinks();
    ~MenuLinks();
    MenuLinks(const MenuLinks&) = delete;
    MenuLinks& operator=(const MenuLinks&) = delete;

private:
    std::shared_ptr<TopPlayers> previousStrip_;
    std::shared_ptr<MenuOverlays> previousOverlays_;
};

}  // namespace zorvex::home
