#pragma once
// Start-up wiring shared by the game and the headless player: the assets, the data folder,
// the SQLite preferences, the server (local mode: the reference server inside this process on
// 127.0.0.1), the HTTP client, the sound device and manager, the dialog service, and the
// window or the headless user interface. Destroying it takes everything down in reverse order:
// routines first, then the client, the sound, the user interface and last the local server.
//
//   Launcher app(options, fallbackAssets);
//   if (!app.start()) { report(app.error()); return 1; }
//   app.scenes().loadScene(kStartScene);
#include <filesystem>
#include <memory>
#include <string>

#include "app/launcher/launch_options.h"
#include "app/settings/app_settings.h"
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/scene/automation.h"
#include "platform/scene/scene_manager.h"
#include "platform/window_shape.h"

namespace zorvex {
class AudioDevice;
class RecordingAudioDevice;
class SoundManager;
class CurlHttp;
class HttpClient;
class ConnectionEffects;
class IAP;
class AdManager;
class Permissions;
class SocialNetwork;
class PhotoPicker;
class AddressBook;
class ShareSheet;
namespace board {
class ContactsPicker;
}
class InAppBrowser;
class PushNotifications;
namespace sim {
class FilePhotoPicker;
class FileAddressBook;
class SandboxShareSheet;
class HeadlessBrowser;
class HeadlessUi;
class SandboxStore;
class SandboxAdMediation;
class SandboxAdvertising;
class SandboxOfferWall;
class SandboxSocialNetwork;
class SandboxPush;
}
namespace sdl {
class DesktopWindow;
}
namespace server {
class GameServer;
class ManualClock;
}
}  // namespace zorvex

namespace zorvex::launcher {

class CodeNotifier;

// The folder with layouts, art and sound recipes: "assets" under the working directory when
// it holds the layouts, else `fallback` (the build's source tree).
std::filesystem::path FindAssetsFolder(const std::filesystem::path& fallback);

class Launcher {
public:
    Launcher(LaunchOptions options, std::filesystem::path assetsFolder);
    ~Launcher();
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    // Brings everything up. False, with error() saying why, when the game cannot run (no
    // window could open, the local server did not start).
    bool start();
    const std::string& error() const { return error_; }
    // start() failed because no window could open (no usable display).
    bool windowFailed() const { return windowFailed_; }
    // The exit status of a game that could not open its window.
    static constexpr int EXIT_NO_WINDOW = 4;

    const LaunchOptions& options() const { return options_; }
    bool headless() const { return options_.headless; }
    Clock& clock() { return *clock_; }
    Engine& engine() { return *engine_; }
    scene::SceneManager& scenes();
    // Drives the user interface like a person (headless and window alike).
    scene::Automation& automation() { return *automation_; }
    // The embedded server in local mode, else null.
    server::GameServer* localServer() { return server_.get(); }
    // The window, when there is one.
    sdl::DesktopWindow* window() { return window_.get(); }
    // What headless play has played (null with a real device).
    RecordingAudioDevice* recordedSound() { return recording_; }
    // The in-app browser: the headless one in headless play (tests drive its pages), else the
    // system browser with the game's "Done" bar.
    InAppBrowser& browser() { return *browser_; }
    sim::HeadlessBrowser* headlessBrowser() { return headlessBrowser_; }
    // The sandbox photo album (its picture file can be set by a test).
    sim::FilePhotoPicker* photoAlbum() { return photoPicker_; }
    // The server address the game talks to.
    const std::string& serverUrl() const { return serverUrl_; }

private:
    bool startServer();
    void startSound();
    void startAds();
    void startDeviceServices();

    LaunchOptions options_;
    std::filesystem::path assets_;
    std::string error_;
    std::string serverUrl_;
    std::unique_ptr<SettingsOverrides> previousOverrides_;  // restored when local mode ends
    // Declared so that destruction runs from the bottom up: the local server goes last.
    std::unique_ptr<server::GameServer> server_;
    std::shared_ptr<server::ManualClock> serverClock_;  // with serverOnGameTime
    PassToken serverClockPass_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<sim::HeadlessUi> headlessUi_;
    std::unique_ptr<scene::SceneManager> windowScenes_;
    std::unique_ptr<sdl::DesktopWindow> window_;
    std::unique_ptr<scene::Automation> automation_;
    std::shared_ptr<CurlHttp> http_;
    std::shared_ptr<HttpClient> previousHttp_;
    std::shared_ptr<InAppBrowser> browser_;
    std::shared_ptr<InAppBrowser> previousBrowser_;
    sim::HeadlessBrowser* headlessBrowser_ = nullptr;
    std::unique_ptr<AudioDevice> audio_;
    RecordingAudioDevice* recording_ = nullptr;
    std::unique_ptr<SoundManager> sound_;
public:
    // The sandbox ad mediation (tests script fills and outcomes); nullptr without an ad key.
    sim::SandboxAdMediation* adMediation() const { return mediation_.get(); }
    // The sandbox store (tests script purchases); nullptr without a sandbox key.
    sim::SandboxStore* sandboxStore() const { return store_.get(); }
private:
    std::shared_ptr<sim::SandboxStore> store_;  // the store's test mode, signing with the dev key
    std::unique_ptr<IAP> iap_;
    // The ad networks' test modes, signing rewards with the dev key the local server checks.
    std::shared_ptr<sim::SandboxAdMediation> mediation_;
    std::shared_ptr<sim::SandboxAdvertising> advertising_;
    std::shared_ptr<sim::SandboxOfferWall> offerWall_;
    std::unique_ptr<AdManager> adManager_;
    std::shared_ptr<Permissions> previousPermissions_;
    std::shared_ptr<WindowShape> previousShape_;
    std::shared_ptr<SocialNetwork> previousSocial_;
    sim::SandboxSocialNetwork* socialNetwork_ = nullptr;
public:
    // The sandbox social network (tests pick its account and script failures).
    sim::SandboxSocialNetwork* socialNetwork() const { return socialNetwork_; }
private:
    std::shared_ptr<PhotoPicker> previousPhotoPicker_;
    sim::FilePhotoPicker* photoPicker_ = nullptr;
public:
    // The sandbox address book (null when no contacts file is given).
    sim::FileAddressBook* addressBook() const { return addressBook_; }
private:
    sim::FileAddressBook* addressBook_ = nullptr;
    std::shared_ptr<AddressBook> previousAddressBook_;
    std::shared_ptr<board::ContactsPicker> previousContactsPicker_;
public:
    // The share sheet's test mode (tests read what was shared and script the choice).
    sim::SandboxShareSheet* shareSheet() const { return shareSheet_.get(); }
private:
    std::shared_ptr<sim::SandboxShareSheet> shareSheet_;
    std::shared_ptr<ShareSheet> previousShareSheet_;
public:
    // The push SDK's test mode (banners in the window; tests read and tap its tray).
    sim::SandboxPush* push() const { return push_.get(); }
private:
    std::shared_ptr<sim::SandboxPush> push_;
    std::shared_ptr<PushNotifications> previousPush_;
    std::unique_ptr<CodeNotifier> codeNotifier_;  // local mode: codes arrive as notifications
    bool started_ = false;
    bool windowFailed_ = false;
};

}  // namespace zorvex::launcher
