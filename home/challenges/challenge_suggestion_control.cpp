/*
 * Fills one view with a suggested player and passes taps on to the callback given with that
 * player. Set() can be called again to reuse the view: it replaces the texts, the picture and the
 * callback. The picture arrives later and is matched against the view's current ID.
 */
#include "home/challenges/challenge_suggestion_control.h"

#include "home/challenges/challenge_pictures.h"
#include "net/image/image_loader.h"
#include "platform/scene/layout_file.h"

namespace zorvex::home {

void ChallengeSuggestionControl::registerType() {
    scene::ComponentRegistry::addController<ChallengeSuggestionControl>("ChallengeSuggestionControl");
}

void ChallengeSuggestionControl::bind() {
    // Set() may run before awake(), so both bind, and the second call returns here.
    if (nameLabel) return;
    portraitImage = bindChild(kPortrait)->getComponent<scene::Image>();
    nameLabel = bindChild(kName)->getComponent<scene::Text>();
    pointsLabel = bindChild(kPoints)->getComponent<scene::Text>();
    frameButton = node().getComponent<scene::Button>();
    if (!frameButton) throw scene::SceneError("challenge suggestion: no Button on the frame");
}

void ChallengeSuggestionControl::awake() { bind(); }

void ChallengeSuggestionControl::onDestroy() { *alive_ = false; }

void ChallengeSuggestionControl::Set(const UserInfo& user, Callback callback) {
    bind();
    ID = user.ID;
    nameLabel->setText(user.name);
    pointsLabel->setText(std::to_string(user.undos));
    portraitImage->sprite = ImageLoader::NO_WINNER_AVATAR;
    const std::string req = ChallengePictureRequest(user.ID, user.imageFilename);
    if (!req.empty()) {
        std::weak_ptr<bool> alive = alive_;
        const std::int32_t id = user.ID;
        // The lifetime test must come first: `ID` is read through `this`, which is gone once the
        // pointer has expired.
        ImageLoader::LoadImage(req, [this, alive, id, req](PortraitPicture picture) {
            // A view handed to another player since the request shows that player's picture.
            if (alive.expired() || ID != id) return;
            const std::string sprite = ChallengePictureSprite(req, picture);
            if (!sprite.empty()) portraitImage->sprite = sprite;
        });
    }
    // Dropped even when the new callback is empty, so the view then ignores taps.
    click_.reset();
    if (callback) click_ = frameButton->onClick.subscribe([this, cb = std::move(callback)] { cb(*this); });
}

}  // namespace zorvex::home
