#pragma once
// The small name, points and picture widget of the dialogs, with a button to the profile
// screen. Parts: "Portrait" (Image), "Points" and "Name" (Text under each).
#include <array>
#include <optional>
#include <string>

#include "platform/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::home {

class ProfileControl : public scene::Behaviour {
public:
    static constexpr scene::BoundChild kImage{"Portrait", "Image"};
    static constexpr scene::BoundChild kPoints{"Points"};
    static constexpr scene::BoundChild kName{"Name"};
    static constexpr std::array kBoundChildren{kImage, kPoints, kName};
    static void registerType();

    scene::Image* image = nullptr;
    scene::Text* pointsText = nullptr;
    scene::Text* nameText = nullptr;

    // The name, the points as a plain number and a picture (none keeps the one shown).
    void Set(const std::string& name, std::int64_t points, const std::optional<std::string>& img);
    // Closes an open dialog and opens the profile screen.
    void OnProfileButton();

    void awake() override;

private:
    EventTokens events_;
};

}  // namespace zorvex::home
