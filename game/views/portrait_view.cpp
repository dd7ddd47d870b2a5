/*
 * Shows one player's picture, name, points and title, and pops the picture in when asked. The
 * setters write straight to the bound child components, skipping those that the scene lacks. Set
 * can also rewind the pop, which the per-frame update then plays to its end.
 */
#include "game/views/portrait_view.h"

#include <algorithm>

#include "game/views/bonus_zones.h"

namespace zorvex::board {

using scene::Node;

void PortraitView::awake() {
    Node& root = node();
    if (Node* p = root.findOptional("Picture")) picture_ = p->getComponent<scene::Image>();
    if (Node* n = root.findOptional("Name")) name_ = n->getComponent<scene::Text>();
    if (Node* n = root.findOptional("Points")) points_ = n->getComponent<scene::Text>();
    if (Node* n = root.findOptional("Title")) title_ = n->getComponent<scene::Text>();
}

void PortraitView::Set(const UserInfo& user, bool animate, float startScale, float maxScale) {
    // A caller may fill the portrait before the scene has woken it, so the children are bound on
    // demand here and in the other setters.
    if (!picture_ && !name_) awake();
    id_ = user.ID;
    image_ = user.imageFilename;
    if (name_) name_->setText(user.name.empty() ? std::string("?") : user.name);
    // Pictures from the server come with the shared portrait widget; until then every player
    // shows the silhouette.
    SetTexture(NO_AVATAR);
    if (animate) {
        // Progress runs from 0 to 1, and 1 means at rest. Without `animate` a pop already under
        // way carries on.
        pop_ = 0;
        startScale_ = startScale;
        maxScale_ = maxScale;
    }
}

void PortraitView::SetPoints(int points) {
    if (!points_ && !name_) awake();
    if (points_) points_->setText(points > 0 ? FormatN0(points) : std::string("0"));
}

void PortraitView::SetTitle(const std::string& title) {
    if (!title_ && !name_) awake();
    if (title_) title_->setText(title);
}

void PortraitView::SetTexture(const std::string& name) {
    if (picture_) picture_->sprite = name;
}

void PortraitView::update() {
    if (pop_ >= 1.f || !picture_) return;
    pop_ = std::min(1.f, pop_ + static_cast<float>(deltaTime()) / 0.4f);
    // Up to the maximum in the first half, back to 1 in the second. With the default scales the
    // picture is at 1.02 after 0.1 s, 1.04 after 0.2 s, 1.02 again after 0.3 s and 1 after 0.4 s.
    const float s = pop_ < 0.5f ? startScale_ + (maxScale_ - startScale_) * (pop_ / 0.5f)
                                : maxScale_ + (1.f - maxScale_) * ((pop_ - 0.5f) / 0.5f);
    picture_->node().transform().localScale = {s, s};
}

}  // namespace zorvex::board
