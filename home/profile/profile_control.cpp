/*
 * Looks up the widget's parts once in awake and keeps the pointers, through which Set later
 * writes. A part without its component stays null and Set passes over it.
 */
#include "home/profile/profile_control.h"

#include "app/dialogs/popup_window.h"
#include "home/profile/profile_screen_control.h"
#include "platform/scene/layout_file.h"

namespace zorvex::home {

void ProfileControl::registerType() { scene::ComponentRegistry::addController<ProfileControl>("ProfileControl"); }

void ProfileControl::awake() {
    image = bindChild(kImage)->getComponent<scene::Image>();
    pointsText = bindChild(kPoints)->getComponentInChildren<scene::Text>(true);
    nameText = bindChild(kName)->getComponentInChildren<scene::Text>(true);
    // The button sits on the widget's own node and may be missing; the widget then just shows its
    // values.
    if (auto* button = node().getComponent<scene::Button>()) events_ += button->onClick.subscribe([this] { OnProfileButton(); });
}

void ProfileControl::Set(const std::string& name, std::int64_t points, const std::optional<std::string>& img) {
    if (nameText) nameText->setText(name);
    if (pointsText) pointsText->setText(std::to_string(points));
    if (img && image) image->sprite = *img;
}

void ProfileControl::OnProfileButton() {
    // Closed first, so the profile screen does not open underneath a dialog.
    if (PopupWindow::IsVisible()) PopupWindow::Close();
    ProfileScreenControl::OpenFromHome();
}

}  // namespace zorvex::home
