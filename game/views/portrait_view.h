#pragma once
// A player's portrait on the game screen: picture ("Picture"), name ("Name"), points
// ("Points") and a title line ("Title"). It stands where the shared portrait widget goes and
// takes the same calls, so that widget can replace it without touching its callers.
#include <string>

#include "net/records/user_info.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::board {

class PortraitView : public scene::Behaviour {
public:
    static constexpr const char* NO_AVATAR = "no-winner-avatar";

    // Shows the user. `animate` pops the picture in from `startScale` (to `maxScale` and back).
    void Set(const UserInfo& user, bool animate = false, float startScale = 1.f, float maxScale = 1.04f);
    // Points with thousands separators ("N0"); a non-positive value shows "0".
    void SetPoints(int points);
    void SetTitle(const std::string& title);
    // The picture by texture name (a named picture such as "no-winner-avatar").
    void SetTexture(const std::string& name);
    int ID() const { return id_; }
    const std::string& imageAddress() const { return image_; }

    void awake() override;
    void update() override;

private:
    scene::Image* picture_ = nullptr;
    scene::Text* name_ = nullptr;
    scene::Text* points_ = nullptr;
    scene::Text* title_ = nullptr;
    int id_ = 0;
    std::string image_;
    float pop_ = 1.f;
    float startScale_ = 1.f, maxScale_ = 1.f;
};

}  // namespace zorvex::board
