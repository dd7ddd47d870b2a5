#pragma once
// The player portrait every list and card shares: picture, name, points and title, with a
// small entrance animation (grow past full size, settle back) and a fade-in. The picture comes
// from the portrait loader under the key "<user id>-<picture file>"; a picture that arrives
// after the portrait went on to another user is not shown. A portrait of the signed-in player
// follows that player's picture and name as they change. Layout: "Prefabs/Portrait".
//
// Parts (fixed child names): "Portrait" (the picture), "Frame/Name" or "Name" (the name),
// "Points" (holding the points label), "Title"; an optional CanvasGroup on the portrait fades.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "net/image/image_loader.h"
#include "net/records/user_info.h"
#include "platform/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex {

class PortraitControl : public scene::Behaviour {
public:
    static constexpr const char* kPrefab = "Prefabs/Portrait";
    static void registerType();

    // The shown user, when shown from a UserInfo.
    std::optional<UserInfo> userInfo;
    std::int32_t ID() const { return userInfo ? userInfo->ID : 0; }

    scene::Text* nameLabel = nullptr;
    scene::Text* pointsLabel = nullptr;
    scene::Text* titleLabel = nullptr;
    scene::Image* portraitImage = nullptr;
    scene::Node* rectTrans = nullptr;
    scene::Node* pointsObj = nullptr;
    scene::CanvasGroup* canvasGroup = nullptr;
    int state = 0;  // entrance animation: 0 idle, 1 growing, 2 shrinking back
    float maxScale = 1.04f;
    bool localUser = false;
    std::int64_t Points = 0;  // the last points shown (truncated)

    // A user's record: the picture "<ID>-<imageFilename>" when there is a file name, points =
    // score.
    void Set(const UserInfo& user, bool animate = false, float startScale = 1, float maxScale = 1.04f);
    // A given picture (a picture name; none keeps the current one), a name and optional points.
    void Set(const std::optional<std::string>& img, const std::string& username, std::optional<double> pts,
             const std::optional<std::string>& format = std::nullopt, bool animate = false, float startScale = 1,
             float maxScale = 1.04f);
    // The general form: a given picture, or else a portrait loader request "<key>-<address>".
    void Set(const std::optional<std::string>& img, const std::optional<std::string>& url, const std::string& username,
             std::optional<double> pts, const std::optional<std::string>& format, bool animate, float startScale,
             float maxScale);

    void SetTitle(const std::string& txt);
    void ShowTitle(bool active);
    // Points truncated to a whole number; shown with group separators ("N0") without a format,
    // else with it: "N<d>" for d decimals, or a text in which "{0}" stands for the number.
    void SetPoints(double points, const std::optional<std::string>& format = std::nullopt);
    void SetScale(float portraitScale, float pointsScale);
    std::string PointsText() const;

    // The picture name a portrait loader request is shown under.
    static std::string PictureName(const std::string& request);

    void awake() override;
    void lateUpdate() override;
    void onDestroy() override;

private:
    void setUp();
    void request(const std::string& req);
    void show(const std::string& req, const PortraitPicture& picture);

    EventToken portraitToken_, nameToken_;
    // Lets a late answer of the portrait loader see that the portrait is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zorvex
