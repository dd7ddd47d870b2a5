#include "app/launcher/launcher.h"

#include <system_error>

#include "app/dialogs/popup_window_control.h"
#include "app/launcher/code_notifier.h"
#include "app/launcher/controllers.h"
#include "app/launcher/help_carousel.h"
#include "app/launcher/game_effects.h"
#include "app/launcher/outbox_inbox.h"
#include "app/settings/app_settings.h"
#include "app/settings/device_settings.h"
#include "app/settings/network_settings.h"
#include "app/sound/sound_manager.h"
#include "app/sound/sound_synth.h"
#include "game/session/game.h"
#include "net/connection/connection.h"
#include "net/connection/server_request.h"
#include "net/ads/ad_manager.h"
#include "net/ads/ad_settings.h"
#include "net/ads/offer_wall.h"
#include "net/iap/iap.h"
#include "net/image/image_loader.h"
#include "net/iap/store_settings.h"
#include "net/records/social_token.h"
#include "platform/curl/curl_http.h"
#include "platform/deep_links.h"
#include "platform/in_app_browser.h"
#include "platform/log.h"
#include "platform/memory_preferences.h"
#include "platform/paths.h"
#include "platform/scene/layout_file.h"
#include "platform/sdl/audio/sdl_audio.h"
#include "platform/sdl/desktop_window.h"
#include "platform/sdl/picture/sdl_picture_codec.h"
#include "platform/permissions.h"
#include "platform/photo_picker.h"
#include "platform/push.h"
#include "platform/sim/share/sandbox_share_sheet.h"
#include "platform/sim/push/sandbox_push.h"
#include "platform/sim/ads/sandbox_ads.h"
#include "platform/sim/permissions/sandbox_permissions.h"
#include "platform/sim/photo/file_photo_picker.h"
#include "platform/sim/contacts/file_address_book.h"
#include "platform/address_book.h"
#include "home/contacts/register_contacts.h"
#include "platform/sim/social/sandbox_social.h"
#include "platform/social_network.h"
#include "platform/sdl/system_browser.h"
#include "platform/sim/audio/recording_audio.h"
#include "platform/sim/browser/headless_browser.h"
#include "platform/sim/headless_ui.h"
#include "platform/sim/store/sandbox_store.h"
#include "platform/sqlite/sqlite_preferences.h"
#include "server/core/clock.h"
#include "server/main/game_server.h"

namespace zorvex::launcher {

std::filesystem::path FindAssetsFolder(const std::filesystem::path& fallback) {
    std::error_code ec;
    if (std::filesystem::is_regular_file("assets/layouts/" + std::string(kStartScene) + ".json", ec)) return "assets";
    return fallback;
}

Launcher::Launcher(LaunchOptions options, std::filesystem::path assetsFolder)
    : options_(std::move(options)), assets_(std::move(assetsFolder)) {}

Launcher::~Launcher() {
    // Routines first, so no request calls back into what goes away below.
    Connection::StopAll();
    if (engine_) engine_->stopAll();
    ConnectionEffects::install(std::make_shared<LoggingEffects>());
    CodeInbox::install(nullptr);
    codeNotifier_.reset();
    if (push_) PushNotifications::install(previousPush_);
    push_.reset();
    iap_.reset();
    store_.reset();
    adManager_.reset();
    SocialNetwork::install(previousSocial_);
    PhotoPicker::install(previousPhotoPicker_);
    if (addressBook_) {
        AddressBook::install(previousAddressBook_);
        board::ContactsPicker::install(previousContactsPicker_);
    }
    Permissions::install(previousPermissions_);
    if (shareSheet_) ShareSheet::install(previousShareSheet_);
    shareSheet_.reset();
    if (previousShape_) WindowShape::install(previousShape_);
    AdController::Uninstall();
    OfferWalls::Uninstall();
    mediation_.reset();
    advertising_.reset();
    offerWall_.reset();
    sound_.reset();
    audio_.reset();
    automation_.reset();
    if (browser_) InAppBrowser::install(previousBrowser_);
    browser_.reset();
    window_.reset();
    windowScenes_.reset();
    headlessUi_.reset();
    if (http_) HttpClient::install(previousHttp_);
    http_.reset();
    engine_.reset();
    clock_.reset();
    if (server_) server_->stop();
    server_.reset();
    // The embedded server's address goes with it.
    if (previousOverrides_) AppSettings::SetOverrides(*previousOverrides_);
    if (started_) {
        Preferences::current().save();
        Preferences::install(std::make_unique<MemoryPreferences>());
        Game::ResetState();
    }
}

scene::SceneManager& Launcher::scenes() { return headlessUi_ ? headlessUi_->scenes() : *windowScenes_; }

bool Launcher::start() {
    // A window nobody can see (SDL's window-less drivers) is no window to play in.
    if (!headless() && !sdl::displayAvailable()) {
        error_ = "no display to open a window on: try --headless";
        windowFailed_ = true;
        return false;
    }
    started_ = true;
    if (!options_.dataDir.empty()) setDataFolder(options_.dataDir);
    ImageLoader::Reset();  // its folder follows the data folder
    AppSettings::SetAssetsFolder(assets_);
    scene::Resources::setRoot(assets_.string());
    setSoundRecipesFile((assets_ / "sounds" / "sounds.json").string());

    // The preferences: an SQLite file in the data folder (the account key lives there).
    std::unique_ptr<SqlitePreferences> prefs = SqlitePreferences::openInDataFolder();
    if (prefs) {
        Preferences::install(std::move(prefs));
    } else {
        Log::warning("preferences: no file could be made in the data folder; nothing is kept after this run");
        Preferences::install(std::make_unique<MemoryPreferences>());
    }
    Game::ResetState();

    if (!startServer()) return false;

    if (headless()) {
        // Game time moves by the frames; the wall clock starts now so server times read right.
        clock_ = std::make_unique<SimClock>(std::chrono::system_clock::now());
    } else {
        clock_ = std::make_unique<RealClock>();
    }
    engine_ = std::make_unique<Engine>(*clock_);
    if (serverClock_) {
        // The server's clock steps with the frames, from where it started.
        const std::int64_t base = serverClock_->nowMs();
        serverClockPass_ = engine_->addPass(Phase::Input, [this, base](double) {
            serverClock_->set(base + static_cast<std::int64_t>(clock_->time() * 1000.0));
        }, -1000000);
    }
    if (headless()) {
        headlessUi_ = std::make_unique<sim::HeadlessUi>(*engine_);
    } else {
        windowScenes_ = std::make_unique<scene::SceneManager>();
        windowScenes_->attach(*engine_);
        window_ = std::make_unique<sdl::DesktopWindow>(*engine_, *windowScenes_, sdl::WindowOptions{options_.windowWidth, options_.windowHeight, "Zorvex", true});
        if (!window_->ok()) {
            error_ = "no window could be opened (no display?): try --headless";
            windowFailed_ = true;
            return false;
        }
    }
    automation_ = std::make_unique<scene::Automation>(scenes(), engine_.get());
    if (headless()) {
        previousShape_ = WindowShape::install(std::make_shared<FixedWindowShape>(options_.windowWidth, options_.windowHeight));
    } else {
        previousShape_ = WindowShape::install(std::make_shared<sdl::SdlWindowShape>(window_->window()));
    }

    http_ = std::make_shared<CurlHttp>(*engine_);
    // Headless frames run far faster than the network answers. While a transfer is out, a
    // frame waits up to its own length for it, so the game's time-outs (10 s for a number)
    // stay at least as long in real time.
    if (headless()) http_->setFrameWait(17);
    const NetworkSettings network = NetworkSettings::Load();
    if (network.httpMaxBodyBytes > 0) http_->setMaxBodyBytes(static_cast<std::size_t>(network.httpMaxBodyBytes));
    http_->setTimeLimits(static_cast<double>(network.httpConnectTimeoutSeconds),
                         static_cast<double>(network.httpLowSpeedSeconds));
    previousHttp_ = HttpClient::install(http_);
    if (headless()) {
        auto browser = std::make_shared<sim::HeadlessBrowser>(*engine_);
        headlessBrowser_ = browser.get();
        browser_ = std::move(browser);
    } else {
        browser_ = std::make_shared<sdl::SystemBrowser>(*engine_, scenes());
    }
    previousBrowser_ = InAppBrowser::install(browser_);
    // Portraits and photos are PNGs decoded and encoded by SDL2_image, headless too.
    PictureCodec::install(std::make_shared<SdlPictureCodec>());
    if (network.portraitMaxPixels > 0) {
        ImageLoaderSettings portraits;
        portraits.maxPixels = network.portraitMaxPixels;
        ImageLoader::Configure(portraits);
    }

    startSound();

    // Purchases go to the sandbox store (test mode: approved at once), signed with the key the
    // server checks: in local mode the local server's own key; against a development server a
    // key the settings give (the shipped settings have none, so a release has no sandbox store).
    // Its catalogue is the server's undo packs.
    const StoreSettings storeSettings = StoreSettings::Load();
    const std::string sandboxKey = server_ ? server_->config().storeKey : storeSettings.sandboxStoreKey;
    if (!sandboxKey.empty()) {
        store_ = std::make_shared<sim::SandboxStore>(*engine_, SandboxReceiptSigner(sandboxKey),
                                                     sim::SandboxStore::defaultFile());
        const std::vector<server::UndoPack> packs = server_ ? server_->config().undoPacks : server::defaultUndoPacks();
        const char* prices[] = {"$0.99", "$2.99", "$6.99", "$9.99"};
        std::vector<sim::SandboxStore::Product> catalogue;
        for (std::size_t i = 0; i < packs.size(); ++i)
            catalogue.push_back({packs[i].productId, prices[std::min<std::size_t>(i, 3)], std::to_string(packs[i].undos) + " Undos"});
        store_->setCatalogue(std::move(catalogue));
        iap_ = std::make_unique<IAP>(*engine_, store_, storeSettings.storePublicKey);
    }
    startAds();
    startDeviceServices();
    // Links given on the command line arrive as a phone hands a tapped link to the app.
    DeepLinks::current().clear();
    for (const std::string& link : options_.links) DeepLinks::current().open(link);
    RegisterGameControllers();
    InstallHelpCarousel();
    ConnectionEffects::install(std::make_shared<GameEffects>());
    if (server_ && server_->outbox()) {
        CodeInbox::install(std::make_shared<OutboxInbox>(*server_->outbox()));
    } else {
        CodeInbox::install(std::make_shared<ServerPageInbox>());
    }
    PopupWindowControl::instance();  // starts loading the dialog window
    return true;
}

bool Launcher::startServer() {
    const AppSettings configured = AppSettings::LoadSettings();
    if (!TrimText(configured.server).empty()) {
        serverUrl_ = ServerBaseUrl(configured.server);
        Log::log("server: " + serverUrl_);
        return true;
    }
    // Local mode: the reference server inside this process, on loopback, in the data folder.
    const std::filesystem::path folder = dataFolder() / "local-server";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    try {
        if (options_.serverOnGameTime && headless()) {
            using namespace std::chrono;
            serverClock_ = std::make_shared<server::ManualClock>(
                duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
        }
        server_ = server::startLocalServer(folder.string(), StoreSettings::Load().sandboxStoreKey,
                                           AdSettings::Load().sandboxAdKey,  // empty: a key of the data folder's
                                           /*socialKey=*/{}, serverClock_);
    } catch (const std::exception& e) {
        error_ = std::string("the local game server did not start: ") + e.what();
        return false;
    }
    serverUrl_ = server_->baseUrl();
    previousOverrides_ = std::make_unique<SettingsOverrides>(AppSettings::Overrides());
    AppSettings::OverrideServer(serverUrl_);
    Log::log("local mode: game server on " + serverUrl_);
    return true;
}

void Launcher::startAds() {
    const AdSettings settings = AdSettings::Load();
    // The sandbox ad network signs rewards with the key the local server checks; against another
    // server, with the key the settings give (the shipped settings have none: no sandbox ads).
    const std::string key = server_ ? server_->config().adRewardKey : settings.sandboxAdKey;
    if (key.empty()) {
        Log::warning("ads: no sandbox ad key; advertisements are off");
        return;
    }
    // In the window a full-screen ad is an overlay with its countdown; headless it is instant.
    const sim::AdPresentation presentation{!headless(), 5.0};
    const AdRewardSigner sign = SandboxAdRewardSigner(key);
    mediation_ = std::make_shared<sim::SandboxAdMediation>(*engine_, sign, presentation, settings.interstitialAdUnitId,
                                                           settings.videoAdUnitId);
    adManager_ = std::make_unique<AdManager>(*engine_, mediation_, settings.adMediationAppKey);
    advertising_ = std::make_shared<sim::SandboxAdvertising>(*engine_, sign, presentation);
    AdController::Install(*engine_, advertising_, settings);
    AdController::Init();
    offerWall_ = std::make_shared<sim::SandboxOfferWall>(*engine_);
    OfferWalls::Install(offerWall_, settings);
}

void Launcher::startDeviceServices() {
    // A desktop has no runtime permissions (the fallback grants all); headless plays an Android
    // test device that grants what it is asked unless a test scripts otherwise.
    if (headless()) previousPermissions_ = Permissions::install(std::make_shared<sim::SandboxPermissions>(*engine_));
    // The sandbox social network signs its access tokens with the key the local server checks;
    // against another server there is no key here, so its logins carry no token the server
    // would take.
    sim::SandboxSocialNetwork::TokenSigner signer;
    if (server_ && !server_->config().socialKey.empty()) {
        signer = [key = server_->config().socialKey](const sim::SandboxSocialAccount& a, std::int64_t expiresMs) {
            return social::signSocialToken({a.userId, a.name, a.email, expiresMs}, key);
        };
    }
    auto social = signer ? std::make_shared<sim::SandboxSocialNetwork>(*engine_, std::move(signer))
                         : std::make_shared<sim::SandboxSocialNetwork>(*engine_);
    socialNetwork_ = social.get();
    previousSocial_ = SocialNetwork::install(std::move(social));
    // Push notifications on the SDK's test mode: a banner in the window, the tray headless.
    push_ = std::make_shared<sim::SandboxPush>(*engine_, !headless());
    previousPush_ = PushNotifications::install(push_);
    if (server_ && server_->outbox()) codeNotifier_ = std::make_unique<CodeNotifier>(*engine_, *server_->outbox(), *push_);
    // No device album here: the sandbox album holds the picture of --photo or the settings.
    const std::string photo = options_.photo.empty() ? DeviceSettings::Load().sandboxPhotoFile : options_.photo;
    auto album = std::make_shared<sim::FilePhotoPicker>(*engine_, photo);
    photoPicker_ = album.get();
    previousPhotoPicker_ = PhotoPicker::install(std::move(album));
    // The share sheet's test mode: a small chooser in the window, answered at once headless.
    shareSheet_ = std::make_shared<sim::SandboxShareSheet>(*engine_, !headless());
    previousShareSheet_ = ShareSheet::install(shareSheet_);
    // The sandbox address book, when a contacts file is given; the invitation then opens the list.
    std::filesystem::path contacts = options_.contacts.empty() ? DeviceSettings::Load().sandboxContactsFile : options_.contacts;
    if (!contacts.empty()) {
        if (options_.contacts.empty() && contacts.is_relative()) contacts = assets_ / contacts;
        auto book = std::make_shared<sim::FileAddressBook>(*engine_, contacts);
        addressBook_ = book.get();
        previousAddressBook_ = AddressBook::install(std::move(book));
        previousContactsPicker_ = board::ContactsPicker::install(std::make_shared<home::ContactListPicker>());
    }
}

void Launcher::startSound() {
    if (headless()) {
        auto recording = std::make_unique<RecordingAudioDevice>(*clock_);
        recording_ = recording.get();
        audio_ = std::move(recording);
    } else {
        audio_ = openAudioDevice();  // silent when no device opens: the game plays on
    }
    sound_ = std::make_unique<SoundManager>(*audio_);
    if (!sound_->start()) Log::warning("sound: another sound manager is playing; this one stays silent");
}

}  // namespace zorvex::launcher
