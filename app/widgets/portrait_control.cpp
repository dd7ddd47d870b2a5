/*
 * Fills a portrait's labels and picture and runs its entrance animation. The Set overloads end in
 * the general one, which looks up the child parts if needed, subscribes to the signed-in player's
 * changes, writes the texts and either sets a picture or requests one. Loaded pictures arrive
 * later through a callback that checks the portrait still exists and shows the same user. Set only
 * prepares the animation; lateUpdate carries it on frame by frame.
 */
#include "app/widgets/portrait_control.h"

#include <algorithm>
#include <cmath>

#include "game/session/game.h"
#include "net/records/number_format.h"
#include "platform/scene/layout_file.h"
#include "platform/scene/pictures.h"

namespace zorvex {
namespace {

scene::Text* textUnder(scene::Node& node, std::string_view path) {
    scene::Node* n = node.findOptional(path);
    return n ? n->getComponentInChildren<scene::Text>(true) : nullptr;
}

// For 1234.5, "N1" asks for one decimal, a bare "N" for two, and "{0} pts" puts the number without
// decimals before " pts". Only the first "{0}" is replaced, and a format of another shape counts
// as none.
std::string formatPoints(double points, const std::optional<std::string>& format) {
    if (!format || format->empty()) return FormatNumber(points, 0);
    const std::string& f = *format;
    // The length limit leaves at most two digits, so stoi cannot overflow.
    if ((f[0] == 'N' || f[0] == 'n') && f.size() <= 3 && std::all_of(f.begin() + 1, f.end(), ::isdigit)) {
        return FormatNumber(points, f.size() > 1 ? std::stoi(f.substr(1)) : 2);
    }
    if (const std::size_t at = f.find("{0}"); at != std::string::npos) {
        return f.substr(0, at) + FormatNumber(points, 0) + f.substr(at + 3);
    }
    return FormatNumber(points, 0);
}

}  // namespace

void PortraitControl::registerType() { scene::ComponentRegistry::addController<PortraitControl>("PortraitControl"); }

std::string PortraitControl::PictureName(const std::string& request) { return "portrait:" + request; }

void PortraitControl::awake() {
    // Set may have done the lookup already when it was called before awake.
    if (!portraitImage) setUp();
}

void PortraitControl::setUp() {
    scene::Node& self = node();
    rectTrans = &self;
    canvasGroup = self.getComponent<scene::CanvasGroup>();
    titleLabel = textUnder(self, "Title");
    // A label assigned beforehand is kept; otherwise "Frame/Name" is tried before "Name".
    if (!nameLabel) nameLabel = textUnder(self, "Frame/Name");
    if (!nameLabel) nameLabel = textUnder(self, "Name");
    if (!pointsObj) {
        pointsObj = self.findOptional("Points");
        if (pointsObj) pointsLabel = pointsObj->getComponentInChildren<scene::Text>(true);
    }
    // The picture is the mark by which awake and Set tell that the parts were found.
    if (scene::Node* p = self.findOptional("Portrait")) portraitImage = p->getComponent<scene::Image>();
}

void PortraitControl::Set(const UserInfo& user, bool animate, float startScale, float largest) {
    // Must come before the general Set, which reads ID() from this record to recognise the
    // signed-in player and to tag the picture request.
    userInfo = user;
    std::optional<std::string> key;
    // User 7 with the file "cat.png" gives the key "7-cat.png"; without a file name nothing is
    // requested and the current picture stays.
    if (!user.imageFilename.empty()) key = std::to_string(user.ID) + "-" + user.imageFilename;
    Set(std::nullopt, key, user.name, static_cast<double>(user.score), std::nullopt, animate, startScale, largest);
}

void PortraitControl::Set(const std::optional<std::string>& img, const std::string& username, std::optional<double> pts,
                          const std::optional<std::string>& format, bool animate, float startScale, float largest) {
    Set(img, std::nullopt, username, pts, format, animate, startScale, largest);
}

void PortraitControl::Set(const std::optional<std::string>& img, const std::optional<std::string>& url,
                          const std::string& username, std::optional<double> pts, const std::optional<std::string>& format,
                          bool animate, float startScale, float largest) {
    if (!portraitImage) setUp();
    ShowTitle(true);
    // An ID of 0 means no user record, so it never counts as the signed-in player.
    const bool own = ID() != 0 && ID() == Game::userID;
    // `localUser` keeps a portrait that is Set repeatedly from subscribing again.
    if (!localUser && own) {
        // A row reused for another player no longer follows the signed-in one.
        portraitToken_ = Game::OnPortraitUpdate.subscribe([this] {
            if (ID() == Game::userID) request(std::to_string(ID()) + "-" + Game::userPortrait());
        });
        localUser = true;
    }
    if (nameLabel) {
        if (own && !nameToken_.active()) {
            nameToken_ = Game::OnNameUpdate.subscribe([this] {
                if (nameLabel && ID() == Game::userID) nameLabel->setText(Game::username());
            });
        }
        nameLabel->setText(username);
    }
    if (pointsLabel) {
        // Missing points are shown as 0, so a reused row does not keep the earlier player's
        // number.
        if (pts) SetPoints(*pts, format);
        else SetPoints(0, std::nullopt);
    }
    // A given picture takes precedence over a request; with neither, the picture is left alone.
    if (img && !img->empty()) {
        if (portraitImage) portraitImage->sprite = *img;
    } else if (url && !url->empty()) {
        request(*url);
    }
    if (animate && rectTrans) {
        // Starts transparent at the starting scale; state 1 hands the rest to lateUpdate.
        rectTrans->transform().localScale = {startScale, startScale};
        if (canvasGroup) canvasGroup->alpha = 0;
        state = 1;
        maxScale = largest;
    }
}

void PortraitControl::request(const std::string& req) {
    // The ID is noted now and compared when the answer comes, since the row may show another
    // player by then.
    const std::int32_t shownId = ID();
    std::weak_ptr<bool> alive = alive_;
    ImageLoader::LoadImage(req, [this, alive, shownId, req](PortraitPicture picture) {
        // Shown only while the portrait lives and still shows the same user.
        if (alive.expired() || ID() != shownId) return;
        show(req, picture);
    });
}

void PortraitControl::show(const std::string& req, const PortraitPicture& picture) {
    if (!portraitImage || picture.none()) return;  // nothing to show: the current picture stays
    if (picture.pixels) {
        const std::string name = PictureName(req);
        // The comparison is of the pixel buffers' identity, so a picture already registered under
        // this name is not set again.
        if (scene::Pictures::pixels(name) != picture.pixels) scene::Pictures::setPixels(name, picture.pixels);
        portraitImage->sprite = name;
    } else {
        portraitImage->sprite = picture.builtin;
    }
}

void PortraitControl::SetTitle(const std::string& txt) {
    if (titleLabel) titleLabel->setText(txt);
}

void PortraitControl::ShowTitle(bool active) {
    if (titleLabel) titleLabel->node().setActive(active);
}

void PortraitControl::SetPoints(double points, const std::optional<std::string>& format) {
    // Truncation goes toward zero (-2.7 is kept as -2), while the label is formatted from the
    // value as given.
    Points = static_cast<std::int64_t>(std::trunc(points));
    if (pointsLabel) pointsLabel->setText(formatPoints(points, format));
}

void PortraitControl::SetScale(float portraitScale, float pointsScale) {
    if (scene::Node* p = node().findOptional("Portrait")) p->transform().localScale = {portraitScale, portraitScale};
    if (pointsObj) pointsObj->transform().localScale = {pointsScale, pointsScale + 0.1f};
}

std::string PortraitControl::PointsText() const { return pointsLabel ? pointsLabel->text() : std::string(); }

void PortraitControl::lateUpdate() {
    const float dt = static_cast<float>(deltaTime());
    // A full fade from 0 to 1 takes about 0.56 s.
    if (canvasGroup && canvasGroup->alpha < 1) canvasGroup->alpha = std::min(1.f, canvasGroup->alpha + 1.8f * dt);
    if (!rectTrans || state == 0) return;
    scene::Vec2& scale = rectTrans->transform().localScale;
    if (state == 1) {
        // From 1 to the default 1.04 the growth takes about 0.05 s, and the way back at 0.65 a
        // second about 0.06 s. Clamping keeps a long frame from overshooting either end.
        const float s = scale.x + 0.75f * dt;
        scale = {std::min(s, maxScale), std::min(s, maxScale)};
        if (s >= maxScale) state = 2;
    } else if (state == 2) {
        const float s = scale.x - 0.65f * dt;
        scale = {std::max(s, 1.f), std::max(s, 1.f)};
        if (s <= 1) state = 0;
    }
}

void PortraitControl::onDestroy() {
    // The subscribed callbacks capture this object, so both subscriptions end here.
    portraitToken_.reset();
    nameToken_.reset();
    localUser = false;
    // Expires the weak pointers held by picture requests still under way, which makes their
    // callbacks return early.
    alive_.reset();
}

}  // namespace zorvex
