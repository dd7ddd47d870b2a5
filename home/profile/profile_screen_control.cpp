/*
 * Runs the player's profile screen, which is reached through the static instance set in awake and
 * shown or hidden by switching its node. Opening it fills the card from the game state and starts
 * listening for picked photos. A photo change runs in steps: changePhoto gets the permission and
 * opens the picker, photoPicked checks and re-encodes the file, and upload sends it and swaps the
 * portrait. The flag requested carries the change across a trip to the permission prompt or the
 * system settings.
 */
#include "home/profile/profile_screen_control.h"

#include <fstream>
#include <iterator>

#include "app/dialogs/popup_window.h"
#include "app/dialogs/popup_window_control.h"
#include "app/settings_screen/settings_control.h"
#include "app/sound/sound_manager.h"
#include "game/session/game.h"
#include "home/profile/home_hooks.h"
#include "home/search/search_user.h"
#include "net/connection/connection.h"
#include "net/connection/server_request.h"
#include "net/image/image_loader.h"
#include "platform/log.h"
#include "platform/permissions.h"
#include "platform/photo_picker.h"
#include "platform/picture.h"
#include "platform/preferences.h"
#include "platform/scene/layout_file.h"
#include "platform/scene/scene_manager.h"

namespace zorvex::home {
namespace {

std::string replaceFirst(std::string format, const std::string& value) {
    // Fills the first "{0}" only: "Hi {0}" with "Ann" gives "Hi Ann". A format without the mark
    // comes back unchanged.
    const std::size_t at = format.find("{0}");
    if (at == std::string::npos) return format;
    return format.replace(at, 3, value);
}

// User 7 with the file "a.png" gives "7-a.png". Removing and loading a portrait both build their
// key here, so they name pictures the same way.
std::string portraitRequest(const std::string& file) { return std::to_string(Game::userID) + "-" + file; }

}  // namespace

void ProfileScreenControl::registerType() {
    scene::ComponentRegistry::addController<ProfileScreenControl>("ProfileScreenControl");
}

void ProfileScreenControl::awake() {
    instance = this;
    frame_ = bindChild(kFrame)->getComponent<ProfileFrameControl>();
    bindChild(kVersion)->getComponent<scene::Text>()->setText("v" + Game::settings().version);
    loggedIn_ = bindChild(kLoggedIn)->getComponent<scene::Text>();
    // Kept before onEnable writes over the label; otherwise the "{0}" would be gone at the second
    // opening.
    loggedInFormat_ = loggedIn_->text();
    slotsOffset_ = bindChild(kSlots);
    buttons_ += bindChild(kBack)->getComponent<scene::Button>()->onClick.subscribe([this] { OnBackButton(); });
    buttons_ += bindChild(kChangePhoto)->getComponent<scene::Button>()->onClick.subscribe([this] { OnChangePhotoButton(); });
    buttons_ += bindChild(kLogout)->getComponent<scene::Button>()->onClick.subscribe([this] { OnLogoutButton(); });
    // Back from the permission prompt or the system settings: the photo change goes on.
    resumed_ = Permissions::current().resumedEvent.subscribe([this] {
        // Coming back to the app for another reason finds requested false and starts nothing. The
        // click sound is left out because no button was pressed.
        if (requested) startRoutine(changePhoto(false));
    });
}

void ProfileScreenControl::onEnable() {
    // Listens only while shown; onDisable drops the subscription, so a hidden screen takes no
    // picked file.
    whileShown_ += PhotoPicker::current().pickedEvent.subscribe([this](const std::string& file) { photoPicked(file); });
    if (placeChallengeSlots) placeChallengeSlots(*slotsOffset_);
    if (const auto& user = Game::payload().user) {
        // Read anew at each opening, so a name or portrait changed in the meantime shows up.
        frame_->SetInfo(Game::userID, Game::username(), Game::userPortrait());
        loggedIn_->setText(replaceFirst(loggedInFormat_, Game::username()));
        (void)user;
    }
}

void ProfileScreenControl::onDisable() {
    whileShown_.clear();
    // Without this a stale true would let Back close the screen in the very frame it is shown
    // again.
    frontLastFrame_ = false;
}

void ProfileScreenControl::update() {
    scene::SceneManager* scenes = scene::SceneManager::current();
    // Back leaves the screen when it was in front as the last frame ended (no dialog, no user
    // search over it): a press that closes one of those leaves the screen open.
    if (scenes && scenes->keyDownThisFrame(scene::Key::Back) && frontLastFrame_ && inFront()) OnBackButton();
}

// A dialog open at the end of frame 10 leaves this false. If Back closes it in frame 11, update
// still sees false there and keeps the screen; Back can leave from frame 12 on.
void ProfileScreenControl::lateUpdate() { frontLastFrame_ = inFront(); }

bool ProfileScreenControl::inFront() const { return !PopupWindow::IsVisible() && !SearchUser::IsVisible(); }

void ProfileScreenControl::onDestroy() {
    // Compared first, so a screen that goes away late does not clear the pointer to its successor.
    if (instance == this) instance = nullptr;
}

void ProfileScreenControl::Show() {
    if (instance) instance->node().setActive(true);
}
void ProfileScreenControl::Hide() {
    if (instance) instance->node().setActive(false);
}
bool ProfileScreenControl::IsVisible() { return instance && instance->node().activeInHierarchy(); }

void ProfileScreenControl::OpenFromHome() {
    SoundManager::PlayClick();
    Show();
    HomeHooks::ShowHomePage(false);
}

void ProfileScreenControl::OnBackButton() {
    SoundManager::PlayClick();
    HomeHooks::ShowHomePage(true);
    Hide();
}

void ProfileScreenControl::OnChangePhotoButton() { startRoutine(changePhoto(true)); }

Routine ProfileScreenControl::changePhoto(bool withSound) {
    if (withSound) {
        SoundManager::PlayClick();
        co_await seconds(0.1);
    }
    Permissions& permissions = Permissions::current();
    Preferences& prefs = Preferences::current();
    // The order of the cases matters. A granted permission goes straight to the picker. Next comes
    // requested, which means the player is back without granting; tested later, it could let the
    // return from a refused prompt ask again at once. Only then is it decided whether to prompt or
    // to point to the settings.
    if (permissions.granted(WRITE_EXTERNAL_STORAGE)) {
        requested = false;
        PhotoPicker::current().pick("portrait");
    } else if (requested) {
        requested = false;  // came back without granting it
    } else if (!prefs.hasKey(WRITE_EXTERNAL_STORAGE) || permissions.shouldShowRationale(WRITE_EXTERNAL_STORAGE)) {
        // Set before the request, so a return from the prompt finds it and goes on.
        requested = true;
        permissions.request(WRITE_EXTERNAL_STORAGE);
        // The stored key remembers that the prompt was shown once. On a later try, a missing
        // permission with no rationale advised leads to the settings dialog, not to another
        // prompt.
        prefs.setInt(WRITE_EXTERNAL_STORAGE, 1);
        prefs.save();
    } else {
        PopupWindowControl::ShowDualDialog(
            "Permission Required", "To continue, please\n allow storage permissions\n on settings.",
            [this] {
                SoundManager::PlayClick();
                requested = true;
                Permissions::current().openApplicationSettings();
            },
            [] { SoundManager::PlayClick(); }, "Settings", "Close", PopupWindowControl::NONE);
    }
}

void ProfileScreenControl::photoPicked(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
    // Checked before decoding, as portraits are: an album picture can be anything.
    const std::optional<PictureSize> size = pictureFileSize(bytes);
    const std::int64_t limit = ImageLoader::Settings().maxPixels;
    std::optional<Picture> picture;
    // A file whose size cannot be read, or with more pixels than the limit, is not decoded. The
    // picture then stays empty, so png does too, and the one check below covers an unreadable, too
    // large or unencodable file.
    if (size && size->pixels() <= limit) picture = PictureCodec::current().decode(bytes);
    std::optional<std::string> png = picture ? PictureCodec::current().encodePng(*picture) : std::nullopt;
    if (!png) {
        Log::warning("photo change: the chosen picture could not be read or is too large");
        PopupWindowControl::ShowSimpleDialog(kTitle, kUnreadable, {}, "Okay", PopupWindowControl::NONE);
        return;
    }
    startRoutine(upload(std::move(*png)));
}

Routine ProfileScreenControl::upload(std::string png) {
    DialogHandle wait = PopupWindowControl::ShowSimpleDialog(kTitle, kUploading, {}, "Please Wait...", PopupWindowControl::NONE);
    // The dialog's window is needed to switch its button off, so the routine waits for it and
    // skips that step if there is none.
    co_await wait;
    if (PopupWindow* window = wait.window()) {
        if (scene::Node* button = window->node().findOptional(PopupWindow::kButton1.path)) {
            if (auto* b = button->getComponent<scene::Button>()) b->interactable = false;
            if (auto* label = button->getComponentInChildren<scene::Text>()) label->setText("Please Wait...");
        }
    }
    // The answers land in shared cells: the request and the loader may answer after this
    // routine was stopped with its screen.
    auto answer = std::make_shared<std::optional<ConnectionResponse>>();
    RequestHandle sent = Connection::UploadPhoto(std::move(png), [answer](ConnectionResponse r) { *answer = std::move(r); });
    auto ended = sent.wait();
    co_await ended;
    // Stays null when no answer came or when it holds no string; both are treated as a failed
    // upload.
    const std::string* name = *answer ? (*answer)->dataAs<std::string>() : nullptr;
    // An answer naming no picture is no new portrait: the old one stays.
    if (name && TrimText(*name).empty()) name = nullptr;
    if (!name) {
        // The waiting dialog goes first, then the server's message is shown, or an empty one if
        // there was no answer.
        PopupWindow::Close();
        const std::string message = *answer ? (*answer)->message.value_or("") : std::string();
        PopupWindowControl::ShowSimpleDialog(kTitle, message, {}, "Okay", PopupWindowControl::NONE);
        co_return;
    }
    const std::string newName = *name;
    // Drops the old portrait under the old name, so this must come before setUserPortrait changes
    // what userPortrait returns.
    ImageLoader::RemoveImage(portraitRequest(Game::userPortrait()));
    auto arrived = std::make_shared<bool>(false);
    ImageLoader::LoadImage(portraitRequest(newName), [arrived](PortraitPicture) { *arrived = true; });
    // The game state changes only after the loader has answered for the new name, so portraits
    // redrawn from it ask for a picture already requested.
    auto loaded = untilOwning([arrived] { return *arrived; });
    co_await loaded;
    // The name is kept in the user record, when there is one, and in the game state; both must
    // change together.
    if (Game::payload().user) Game::payload().user->profile_image = newName;
    Game::setUserPortrait(newName);
    PopupWindow::Close();
}

void ProfileScreenControl::OnLogoutButton() { SettingsControl::LogOut(); }

}  // namespace zorvex::home
