#include "home/menu/menu_links.h"

#include <memory>

#include "game/tutorial/tutorial.h"
#include "home/menu/home_screen_control.h"
#include "home/neighbours.h"
#include "home/profile/home_hooks.h"

namespace zorvex::home {

namespace {

// The tutorial as the menu's prompts see it; the top panel adds its own screens over this while
// it exists.
class TutorialOverlays final : public MenuOverlays {
public:
    bool AnyVisible() const override { return tutorial::Tutorial::IsActive(); }
    void ShowBonusZoneInfo() override { tutorial::Tutorial::ShowBonusZoneInfo(); }
    void ShowJackpotInfo() override { tutorial::Tutorial::ShowJackpotInfo(); }
};

}  // namespace

void InstallMenuLinks() {
    MenuOverlays::install(std::make_shared<TutorialOverlays>());
    HomeHooks::showHomePage = [](bool visible) { visible ? HomeScreenControl::Show() : HomeScreenControl::Hide(); };
}

}  // namespace zorvex::home
