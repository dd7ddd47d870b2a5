#pragma once
// The game's local configuration: the build's settings from assets/AppSettings.json (server
// address, outside services' ids, build number), overridable from the command line, plus the
// stored user key and the undo-tutorial flag from the preferences.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/mapper.h"

namespace zorvex {

// Values given on the command line; each one present replaces the asset's value whenever
// the settings load.
struct SettingsOverrides {
    std::optional<std::string> server;
    std::optional<std::string> OneSignalKey;
    std::optional<std::string> FBShareURL;
    std::optional<std::int32_t> iOSAppID;
    std::optional<std::int32_t> build;
    std::optional<std::string> website;
};

struct AppSettings {
    std::string server;        // base address of the game server, ending in "/" (empty: local mode)
    std::string OneSignalKey;  // the push service's application id (8-4-4-4-12 hex)
    std::string FBShareURL;    // short link used when sharing through the social network
    std::int32_t iOSAppID = 0;
    std::string userKey;  // the signed-in account's key (preference "user_key"); never logged
    std::string version;  // the application's version
    std::int32_t build = 0;
    bool undoTutorialDone = false;  // preference "undo_tutorial"
    // Base address of the game's web site ("game-rules.php", "help.php", "terms.php",
    // "faqs.php"), ending in "/"; empty: the game server serves them.
    std::string website;

    // The address of one of the web site's pages.
    std::string WebPage(std::string_view page) const;

    // Loads the asset, applies the overrides and runs Load(). A missing or unreadable asset
    // is logged as an error and leaves the build's values empty.
    static AppSettings LoadSettings();
    // userKey from "user_key" (empty when missing), version from the build, and
    // undoTutorialDone = ("undo_tutorial", default 0) == 1.
    void Load();
    // Writes "user_key" and "undo_tutorial" (1 or 0) and saves the preferences. A key other
    // than the stored one also drops the previous account's preferences (prefs::ACCOUNT_BOUND).
    void Save() const;
    // Clears userKey and undoTutorialDone and saves.
    void Delete();

    // Where the assets folder is (default: "assets" under the working directory).
    static void SetAssetsFolder(std::filesystem::path folder);
    static std::filesystem::path AssetsFolder();

    // Overrides apply from the next load on (set them before the first Game::settings()).
    static void SetOverrides(SettingsOverrides overrides);
    // Points the game at a server (local mode: the embedded server's address), keeping the
    // other overrides.
    static void OverrideServer(std::string address);
    static const SettingsOverrides& Overrides();
    // Takes "--server URL", "--onesignal-key ID", "--fb-share-url URL", "--ios-app-id N" and
    // "--build N", "--website URL" (also as "--name=value") out of the arguments, merges them into the
    // overrides and returns the arguments it did not take (argv[0] excluded). A flag without
    // its value, or a number that does not read, raises std::invalid_argument.
    static std::vector<std::string> ApplyCommandLine(int argc, const char* const* argv);
};

// The build's values as the asset holds them; the user key and the preference-backed values
// are not part of the asset and are never written into it.
ZORVEX_FIELDS(AppSettings) {
    v("server", r.server);
    v("OneSignalKey", r.OneSignalKey);
    v("FBShareURL", r.FBShareURL);
    v("iOSAppID", r.iOSAppID);
    v("build", r.build);
    v("website", r.website);
}

// The application's version text.
const char* appVersion();

}  // namespace zorvex
