#pragma once
// The player's own profile screen: the card with picture and name, the version, the slot
// place for the challenges, the photo change and the logout. It lives hidden in the menu (in
// "Prefabs/TopPanel") and is shown over the home page.
//
// The photo change asks for the storage permission the way a phone does (asked once, the
// reason when the system advises it, the system settings once refused for good), then opens
// the photo album; the chosen file is read, checked (a picture, within the portrait size
// limit), uploaded as PNG, and the new portrait installed in the portrait loader before the
// game state's portrait changes, so every portrait of the player shows it.
//
// Parts: "Back", "ChangePhoto", "Logout" (Buttons), "ProfileFrame" (a ProfileFrameControl) with
// "ProfileFrame/Version" and "ProfileFrame/LoggedIn" (its laid-out text is a format: "{0}" is
// the user name), "SlotsOffset" (where the challenge slots go).
#include <array>
#include <string>

#include "home/profile/profile_frame_control.h"
#include "platform/event.h"
#include "platform/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::home {

class ProfileScreenControl : public scene::Behaviour {
public:
    static constexpr scene::BoundChild kBack{"Back", "Button"};
    static constexpr scene::BoundChild kChangePhoto{"ChangePhoto", "Button"};
    static constexpr scene::BoundChild kLogout{"Logout", "Button"};
    static constexpr scene::BoundChild kFrame{"ProfileFrame", "ProfileFrameControl"};
    static constexpr scene::BoundChild kVersion{"ProfileFrame/Version", "Text"};
    static constexpr scene::BoundChild kLoggedIn{"ProfileFrame/LoggedIn", "Text"};
    static constexpr scene::BoundChild kSlots{"SlotsOffset"};
    static constexpr std::array kBoundChildren{kBack, kChangePhoto, kLogout, kFrame, kVersion, kLoggedIn, kSlots};
    static constexpr const char* WRITE_EXTERNAL_STORAGE = "android.permission.WRITE_EXTERNAL_STORAGE";
    static constexpr const char* kTitle = "Profile Image";
    static constexpr const char* kUploading = "Please wait while we are uploading your photo.";
    static constexpr const char* kUnreadable = "That picture could not be read. Please choose another one.";
    static void registerType();

    static inline ProfileScreenControl* instance = nullptr;
    // Hook of the challenge slots: moves them under the screen's "SlotsOffset" when it opens.
    static inline std::function<void(scene::Node& slotsOffset)> placeChallengeSlots;

    bool requested = false;

    static void Show();
    static void Hide();
    static bool IsVisible();
    // The home page's profile button: click, the screen shown and the home page hidden.
    static void OpenFromHome();

    void OnBackButton();
    void OnChangePhotoButton();
    void OnLogoutButton();

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void lateUpdate() override;
    void onDestroy() override;

private:
    Routine changePhoto(bool withSound);
    void photoPicked(const std::string& file);
    Routine upload(std::string png);

    ProfileFrameControl* frame_ = nullptr;
    scene::Text* loggedIn_ = nullptr;
    std::string loggedInFormat_;
    scene::Node* slotsOffset_ = nullptr;
    EventTokens buttons_;
    EventTokens whileShown_;
    EventToken resumed_;
    bool frontLastFrame_ = false;

    bool inFront() const;
};

}  // namespace zorvex::home
