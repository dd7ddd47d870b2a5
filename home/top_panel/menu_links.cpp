/*
 * Connects the menu's two hook interfaces to the top panel's screens for as long as a MenuLinks
 * object lives. The constructor installs one adapter for the strip and one for the overlays and
 * keeps what each replaced; the destructor puts those back. The overlay adapter also holds the
 * earlier overlays and asks or calls them for what it does not serve itself.
 */
#include "home/top_panel/menu_links.h"

#include "home/profile/profile_screen_control.h"
#include "home/search/search_user.h"
#include "home/top_panel/top_panel_control.h"
#include "home/top_panel/top_players_control.h"

namespace zorvex::home {
namespace {

// An absent score stays absent instead of becoming 0, so the portrait can tell the two apart.
std::optional<double> points(std::optional<int> score) {
    return score ? std::optional<double>(*score) : std::nullopt;
}

// The menu shows the strip above its leaderboard panel: a board tab shows the three portraits,
// the Friends tab the follow view.
class StripLink final : public TopPlayers {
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
    // This one goes to the control's SetLastWinner, while the SetLastWinner above goes to
    // SetLastWinnerPicture: the names do not pair up.
    void SetLastWinnerPortrait(const std::string& file, const std::string& name, std::optional<int> score) override {
        TopPlayersControl::SetLastWinner(file, name, points(score), std::nullopt);
    }
    void SetDifference() override { TopPlayersControl::SetDifference(); }
};

class OverlaysLink final : public MenuOverlays {
public:
    explicit OverlaysLink(std::shared_ptr<MenuOverlays> before) : before_(std::move(before)) {}
    bool AnyVisible() const override {
        return TopPanelControl::IsSettingVisible() || ProfileScreenControl::IsVisible() || SearchUser::IsVisible() ||
               (before_ && before_->AnyVisible());
    }
    void ShowBonusZoneInfo() override {
        if (before_) before_->ShowBonusZoneInfo();
    }
    void ShowJackpotInfo() override {
        if (before_) before_->ShowJackpotInfo();
    }
    void ShowProfile() override { ProfileScreenControl::OpenFromHome(); }

private:
    std::shared_ptr<MenuOverlays> before_;
};

}  // namespace

// The first overlay install passes null just to obtain the previous object, which OverlaysLink
// needs in its constructor. It may be null, hence the checks on before_.
MenuLinks::MenuLinks() {
    previousStrip_ = TopPlayers::install(std::make_shared<StripLink>());
    previousOverlays_ = MenuOverlays::install(nullptr);
    MenuOverlays::install(std::make_shared<OverlaysLink>(previousOverlays_));
}

MenuLinks::~MenuLinks() {
    MenuOverlays::install(previousOverlays_);
    TopPlayers::install(previousStrip_);
}

}  // namespace zorvex::home
