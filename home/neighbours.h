#pragma once
// What the menu asks of its neighbouring screens: the top panel with its top-players strip, the
// challenge row and its suggestions, the overlays a prompt must wait for (the top panel's
// settings, the profile, the user search, the circle screen, the tutorial) and the help carousel.
// Each is a small interface with a do-nothing default; the screen that implements it installs
// itself while it exists. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/records/challenge_payload.h"
#include "net/records/user_info.h"

namespace zorvex::scene {
class Node;
}

namespace zorvex::home {

template <class T>
class Slot {
public:
    // The installed implementation, or the do-nothing default.
    static T& current() {
        static T fallback;
        return installed() ? *installed() : fallback;
    }
    // Installs `impl` (null: the default again) and returns the one it replaces.
    static std::shared_ptr<T> install(std::shared_ptr<T> impl) {
        std::shared_ptr<T> old = std::move(installed());
        installed() = std::move(impl);
        return old;
    }

private:
    static std::shared_ptr<T>& installed() {
        static std::shared_ptr<T> p;
        return p;
    }
};

// The strip of three portraits above the leaderboard (the leader of the day, the last winner and
// the player) and its follow lists.
class TopPlayers : public Slot<TopPlayers> {
public:
    virtual ~TopPlayers() = default;
    virtual void ShowTopPlayers() {}
    virtual void ShowContacts() {}
    virtual void HideAll() {}
    virtual void SetMyPlayer(const UserInfo&) {}
    virtual void SetTopLeader(const UserInfo&) {}
    // A given picture (by name), a name and a score (none: no score shown).
    virtual void SetTopLeader(const std::string& img, const std::string&, std::optional<int>) { (void)img; }
    virtual void SetLastWinner(const std::string& img, const std::string&, std::optional<int>) { (void)img; }
    // A portrait file "<id>-<file>" from the portrait loader.
    virtual void SetLastWinnerPortrait(const std::string& file, const std::string&, std::optional<int>) { (void)file; }
    virtual void SetDifference() {}
};

// The challenge row (ChallengeSlotsControl) and the suggestion row (ChallengeControl).
class ChallengeScreens : public Slot<ChallengeScreens> {
public:
    virtual ~ChallengeScreens() = default;
    virtual void SetActiveChallenges(const std::vector<ChallengeActivePayload>&) {}
    virtual void SetSuggestions(const std::vector<UserChallengePayload>&) {}
    // Moves the challenge row under `parent` (the challenge screen's "SlotsOffset").
    virtual void SetParent(scene::Node*) {}
};

// Screens over the menu that are not dialogs.
class MenuOverlays : public Slot<MenuOverlays> {
public:
    virtual ~MenuOverlays() = default;
    // The top panel's settings, the profile, the user search, the circle screen or the running
    // tutorial is on screen.
    virtual bool AnyVisible() const { return false; }
    // The tutorial's explanations.
    virtual void ShowBonusZoneInfo() {}
    virtual void ShowJackpotInfo() {}
    // The profile screen.
    virtual void ShowProfile() {}
};

// The help carousel ("Prefabs/OnboardCanvas") as the home screen's help overlays use it.
class HelpCarousel : public Slot<HelpCarousel> {
public:
    virtual ~HelpCarousel() = default;
    // Builds the carousel under `parent`; null when there is none.
    virtual scene::Node* Create(scene::Node& parent) {
        (void)parent;
        return nullptr;
    }
    virtual void HideLeaderboardPanels(scene::Node&) {}
    virtual void HideChallengePanels(scene::Node&) {}
    virtual void SetInitialIndex(scene::Node&, int) {}
};

}  // namespace zorvex::home
