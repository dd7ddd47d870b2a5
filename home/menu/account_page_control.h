#pragma once
// The account page of the bottom tab bar: the way to the player's profile screen and to the
// circle screen (its first level). Closing either comes back to this page.
//
// Parts: "ProfileButton" and "CircleButton" (buttons).
#include <array>

#include "platform/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::home {

class AccountPageControl : public scene::Behaviour {
public:
    static constexpr scene::BoundChild kProfile{"ProfileButton", "Button"};
    static constexpr scene::BoundChild kCircle{"CircleButton", "Button"};
    static constexpr std::array kBoundChildren{kProfile, kCircle};
    static void registerType();

    void OnProfileButton();
    void OnCircleButton();

    void awake() override;

private:
    EventTokens events_;
};

}  // namespace zorvex::home
