/*
 * Opens the profile screen and the circle screen from the page's two buttons. awake ties each
 * button to its handler and keeps the subscriptions in events_; both handlers play the click sound
 * before opening their screen.
 */
#include "home/menu/account_page_control.h"

#include "app/sound/sound_manager.h"
#include "home/circle/circle_screen_control.h"
#include "home/neighbours.h"
#include "platform/scene/layout_file.h"

namespace zorvex::home {

void AccountPageControl::registerType() { scene::ComponentRegistry::addController<AccountPageControl>("AccountPageControl"); }

void AccountPageControl::awake() {
    // Both buttons are required in the layout: the lookups are used directly.
    events_ += bindChild(kProfile)->getComponent<scene::Button>()->onClick.subscribe([this] { OnProfileButton(); });
    events_ += bindChild(kCircle)->getComponent<scene::Button>()->onClick.subscribe([this] { OnCircleButton(); });
}

void AccountPageControl::OnProfileButton() {
    SoundManager::PlayClick();
    MenuOverlays::current().ShowProfile();
}

void AccountPageControl::OnCircleButton() {
    SoundManager::PlayClick();
    CircleScreenControl::ShowCircle(0);
}

}  // namespace zorvex::home
