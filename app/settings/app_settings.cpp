/*
 * Builds the game's configuration in layers: the JSON asset first, then the command-line
 * overrides, then the user key and tutorial flag kept in the preferences. The assets folder and
 * the overrides are process-wide state that LoadSettings reads, so they have to be set before the
 * load that should see them. What it returns is a plain value, and later override changes do not
 * reach a copy already loaded. Save and Delete write only the preference-backed values back.
 */
#include "app/settings/app_settings.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/settings/preference_keys.h"
#include "net/records/lenient_int.h"
#include "platform/log.h"
#include "platform/preferences.h"

#ifndef ZORVEX_VERSION
#define ZORVEX_VERSION "1.0.0"
#endif

namespace zorvex {

namespace {

// A function-local static is built on the first call, so the folder is ready even if another
// static initialiser asks for it. SetAssetsFolder assigns through the returned reference.
std::filesystem::path& assetsFolder() {
    static std::filesystem::path folder = "assets";
    return folder;
}

SettingsOverrides& overrides() {
    static SettingsOverrides value;
    return value;
}

// Most requests add the missing "/" themselves, but some append their path directly.
void endWithSlash(std::string& address) {
    // An empty address stays empty because that marks local mode, and back() must not be called on
    // an empty string.
    if (!address.empty() && address.back() != '/') address.push_back('/');
}

}  // namespace

const char* appVersion() { return ZORVEX_VERSION; }

AppSettings AppSettings::LoadSettings() {
    AppSettings settings;
    const std::filesystem::path file = AssetsFolder() / "AppSettings.json";
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::error("AppSettings: cannot open " + file.string());
    } else {
        std::ostringstream text;
        text << in.rdbuf();
        try {
            settings = JsonMapper::fromText<AppSettings>(text.str());
        } catch (const MappingError& e) {
            Log::error(std::string("AppSettings: cannot read ") + file.string() + ": " + e.what());
            settings = AppSettings{};
        }
    }
    const SettingsOverrides& o = Overrides();
    // Each test asks whether an override is present, not whether it holds something: "--server="
    // stores an empty text, which still replaces the asset's address.
    if (o.server) settings.server = *o.server;
    if (o.OneSignalKey) settings.OneSignalKey = *o.OneSignalKey;
    if (o.FBShareURL) settings.FBShareURL = *o.FBShareURL;
    if (o.iOSAppID) settings.iOSAppID = *o.iOSAppID;
    if (o.build) settings.build = *o.build;
    if (o.website) settings.website = *o.website;
    // Runs after the overrides so that an address from either source ends in "/": "host/game"
    // becomes "host/game/".
    endWithSlash(settings.server);
    endWithSlash(settings.website);
    settings.Load();
    return settings;
}

std::string AppSettings::WebPage(std::string_view page) const {
    // The slash is checked again below because the fields are public and may have been set without
    // LoadSettings. With both addresses empty the result is the bare page name.
    std::string address = website.empty() ? server : website;
    endWithSlash(address);
    address += page;
    return address;
}

void AppSettings::Load() {
    Preferences& preferences = Preferences::current();
    userKey = preferences.getString(prefs::USER_KEY, "");
    version = appVersion();
    undoTutorialDone = preferences.getInt(prefs::UNDO_TUTORIAL, 0) == 1;
}

void AppSettings::Save() const {
    Preferences& preferences = Preferences::current();
    // Must run before the new key is stored, or the two would always match and the previous
    // account's preferences would survive. A missing key reads as empty, so a first sign-in counts
    // as a change too.
    if (preferences.getString(prefs::USER_KEY, "") != userKey)
        for (std::string_view key : prefs::ACCOUNT_BOUND) preferences.deleteKey(key);
    preferences.setString(prefs::USER_KEY, userKey);
    preferences.setInt(prefs::UNDO_TUTORIAL, undoTutorialDone ? 1 : 0);
    preferences.save();
}

void AppSettings::Delete() {
    userKey.clear();
    undoTutorialDone = false;
    // Save finds the cleared key different from a stored one, and that is how a logout drops the
    // account-bound preferences.
    Save();
}

void AppSettings::SetAssetsFolder(std::filesystem::path folder) { assetsFolder() = std::move(folder); }
std::filesystem::path AppSettings::AssetsFolder() { return assetsFolder(); }

void AppSettings::SetOverrides(SettingsOverrides value) { overrides() = std::move(value); }
const SettingsOverrides& AppSettings::Overrides() { return overrides(); }
void AppSettings::OverrideServer(std::string address) { overrides().server = std::move(address); }

std::vector<std::string> AppSettings::ApplyCommandLine(int argc, const char* const* argv) {
    // Parsing works on a copy, so an exception partway through leaves the stored overrides as they
    // were.
    SettingsOverrides merged = Overrides();
    std::vector<std::string> rest;
    auto number = [](const std::string& flag, const std::string& text) {
        auto value = parseInt32(text);
        if (!value) throw std::invalid_argument(flag + " needs a whole number, got \"" + text + "\"");
        return *value;
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        std::string flag = arg;
        std::optional<std::string> value;
        // Splits at the first "=", so "--server=a=b" gives the value "a=b".
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            flag = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        const bool known = flag == "--server" || flag == "--onesignal-key" || flag == "--fb-share-url" ||
                           flag == "--ios-app-id" || flag == "--build" || flag == "--website";
        if (!known) {
            // Passes on the whole argument, not the split flag, so "--other=3" reaches the caller
            // intact.
            rest.push_back(arg);
            continue;
        }
        if (!value) {
            if (i + 1 >= argc || !argv[i + 1]) throw std::invalid_argument(flag + " needs a value");
            value = argv[++i];
        }
        // A repeated flag overwrites the earlier value. The last branch takes whatever is left as
        // the build number, so a flag added to the known list needs a branch of its own here.
        if (flag == "--server") merged.server = *value;
        else if (flag == "--onesignal-key") merged.OneSignalKey = *value;
        else if (flag == "--fb-share-url") merged.FBShareURL = *value;
        else if (flag == "--website") merged.website = *value;
        else if (flag == "--ios-app-id") merged.iOSAppID = number(flag, *value);
        else merged.build = number(flag, *value);
    }
    SetOverrides(std::move(merged));
    return rest;
}

}  // namespace zorvex
