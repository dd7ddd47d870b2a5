#include "home/menu/menu_links.h"

#include <memory>

#include "game/tutorial/tutorial.h"
#include "home/menu/home_screen_control.h"
#include "home/neighbours.h"
#include "home/profile/home_hooks.h"
#include "home/profile/profile_screen_control.h"
#include "home/search/search_user.h"
#include "home/top_panel/top_panel_control.h"
#include "home/top_panel/top_players_control.h"

namespace zorvex::home {

namespace {

std::optional<double> points(std::optional<int> score) {
    if (!score) return std::nullopt;
    return static_cast<double>(*score);
}

class TopPlayersLink final : public TopPlayers {
public:
    void ShowTopPlayers() override { TopPlayersControl::ShowTopPlayers(); }
    void ShowContacts() override { TopPlayersControl::ShowContacts(); }
    void HideAll() override { TopPlayersControl::HideAll(); }
    void SetMyPlayer(const UserInfo& user) override { TopPlayersControl::SetMyPlayer(user); }
    void SetTopLeader(const UserInfo& user) override { TopPlayersControl::SetTopLeader(user); }
    void SetTopLeader(const std::string& img, const std::string& name, std::optional<int> score) override {
        TopPlayersControl::SetTopLeaderPicture(img, name, points(score), std::nullopt);
    }
    void SetLastWinner(const std::string& img, const std::string& name, std::optional<int> score) override {
        TopPlayersControl::SetLastWinnerPicture(img, name, points(score), std::nullopt);
    }
    void SetLastWinnerPortrait(const std::string& file, const std::string& name, std::optional<int> score) override {
        TopPlayersControl::SetLastWinner(file, name, points(score), std::nullopt);
    }
    void SetDifference() override { TopPlayersControl::SetDifference(); }
};

class OverlaysLink final : public MenuOverlays {
public:
    bool AnyVisible() const override {
        return TopPanelControl::IsSettingVisible() || ProfileScreenControl::IsVisible() || SearchUser::IsVisible() ||
               tutorial::Tutorial::IsActive();
    }
    void ShowBonusZoneInfo() override { tutorial::Tutorial::ShowBonusZoneInfo(); }
    void ShowJackpotInfo() override { tutorial::Tutorial::ShowJackpotInfo(); }
    void ShowProfile() override { ProfileScreenControl::Show(); }
};

}  // namespace

void InstallMenuLinks() {
    TopPlayers::install(std::make_shared<TopPlayersLink>());
    MenuOverlays::install(std::make_shared<OverlaysLink>());
    HomeHooks::showHomePage = [](bool visible) { visible ? HomeScreenControl::Show() : HomeScreenControl::Hide(); };
}

}  // namespace zorvex::home
