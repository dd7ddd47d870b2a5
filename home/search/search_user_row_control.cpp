/*
 * Fills a result row from a player's record and stripes the list by changing only the alpha of the
 * background's own colour.
 */
#include "home/search/search_user_row_control.h"

#include "platform/scene/layout_file.h"

namespace zorvex::home {

void SearchUserRowControl::registerType() {
    scene::ComponentRegistry::addController<SearchUserRowControl>("SearchUserRowControl");
}

void SearchUserRowControl::awake() {
    PortraitControl::awake();
    bindFrame();
}

// The colour is captured once, by whichever of awake and Set runs first, so the alpha that Set
// writes later never replaces it.
void SearchUserRowControl::bindFrame() {
    if (frameImage) return;
    frameImage = node().getComponent<scene::Image>();
    if (frameImage) frameColor = frameImage->color;
}

void SearchUserRowControl::Set(const UserInfo& user, int index, bool autoState) {
    bindFrame();  // a row is filled before it is first shown
    PortraitControl::Set(user, false, 1.f, 1.04f);
    if (autoState && frameImage) frameImage->color = frameColor.withAlpha(index % 2 == 1 ? 1.f : 0.f);
}

}  // namespace zorvex::home
