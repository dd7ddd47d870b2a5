#pragma once
// One suggested opponent in the suggestion row beside the challenge slots: the player's picture,
// name and undo count; a tap calls back with the view (the set-up against that player opens).
// Layout (the template "Suggestion" in "Prefabs/ChallengeSlots"): an Image frame with a Button
// and this controller, holding "Portrait" (an Image), "Name" (a Text) and "Points/Value" (a
// Text).
#include <array>
#include <functional>
#include <memory>

#include "net/records/user_info.h"
#include "platform/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::home {

class ChallengeSuggestionControl : public scene::Behaviour {
public:
    static constexpr scene::BoundChild kPortrait{"Portrait", "Image"};
    static constexpr scene::BoundChild kName{"Name", "Text"};
    static constexpr scene::BoundChild kPoints{"Points/Value", "Text"};
    static constexpr std::array kBoundChildren{kPortrait, kName, kPoints};
    static void registerType();

    using Callback = std::function<void(ChallengeSuggestionControl&)>;

    std::int32_t ID = 0;
    scene::Text* nameLabel = nullptr;
    scene::Text* pointsLabel = nullptr;
    scene::Image* portraitImage = nullptr;
    scene::Button* frameButton = nullptr;

    // Shows `user` (its picture when the loader brings it); a tap calls `callback` with this view.
    // A callback set before is dropped.
    void Set(const UserInfo& user, Callback callback);

    void awake() override;
    void onDestroy() override;

private:
    void bind();
    EventToken click_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zorvex::home
