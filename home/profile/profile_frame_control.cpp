/*
 * Fills the profile card by handing the user to its portrait, which then also holds the record
 * that GetUserInfo reads back. Finding the parts is put in setUp, which awake, SetInfo and
 * SetFrameHeight call, so the card can be filled before it has awoken.
 */
#include "home/profile/profile_frame_control.h"

#include "platform/scene/layout_file.h"

namespace zorvex::home {

void ProfileFrameControl::registerType() {
    scene::ComponentRegistry::addController<ProfileFrameControl>("ProfileFrameControl");
}

void ProfileFrameControl::awake() { setUp(); }

void ProfileFrameControl::setUp() {
    // A found portrait marks the work as done, which makes repeated calls cheap.
    if (portraitControl) return;
    rectTrans = &node();
    portraitControl = bindChild(kPortrait)->getComponent<PortraitControl>();
    globalRankValue = bindChild(kGlobal)->getComponent<scene::Text>();
    weeklyRankValue = bindChild(kWeekly)->getComponent<scene::Text>();
    wonValue = bindChild(kWon)->getComponent<scene::Text>();
    loseValue = bindChild(kLose)->getComponent<scene::Text>();
    // The card shows the player, not points: the boards below carry the numbers.
    if (scene::Node* points = portraitControl->node().findOptional("Points")) points->setActive(false);
}

void ProfileFrameControl::SetInfo(std::int32_t userId, const std::string& username, const std::string& imageFile, int,
                                  int, int, int undos) {
    setUp();
    // The third value is the undo count and the fourth, the score, is left at 0.
    portraitControl->Set(UserInfo{userId, username, undos, 0, imageFile}, false, 1.f, 1.04f);
}

UserInfo ProfileFrameControl::GetUserInfo() const {
    // Before the first SetInfo this gives an empty record instead of failing.
    return portraitControl && portraitControl->userInfo ? *portraitControl->userInfo : UserInfo{};
}

void ProfileFrameControl::SetFrameHeight(float height) {
    setUp();
    rectTrans->setHeight(height);
}

}  // namespace zorvex::home
