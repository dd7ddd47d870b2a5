/*
 * Checks how settings are put together from three sources: the JSON asset, the preference store
 * and command-line overrides. A load reads the asset, lets overrides win over it, and takes the
 * user key and tutorial flag from the preferences; saving goes back to the preferences, not to the
 * asset. The preference store, assets folder, overrides and Game session are process-wide, so the
 * fixture resets them around each test. The network limits, the preference encodings, the log-out
 * wipe and the text-to-int conversion are covered along the way.
 */
#include "app/settings/app_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app/settings/network_settings.h"
#include "app/settings/preference_keys.h"
#include "app/utils/kelvo_utils.h"
#include "game/session/game.h"
#include "platform/log.h"
#include "platform/memory_preferences.h"

namespace zorvex {

namespace {


// Gives each test an empty in-memory preference store, the shipped assets folder, no overrides and
// a fresh Game session.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<MemoryPreferences>();
        // The raw pointer has to be taken before the move, which leaves owned null. It stays
        // usable while this store is the installed one.
        prefs = owned.get();
        Preferences::install(std::move(owned));
        AppSettings::SetAssetsFolder(std::string(ZORVEX_SOURCE_DIR) + "/assets");
        AppSettings::SetOverrides({});
        Game::ResetState();
    }
    void TearDown() override {
        // Overrides and the assets folder are static and outlive the fixture. Tests here set a
        // server override or point the folder at a temporary directory they then remove, and a
        // later test outside this fixture would inherit either.
        AppSettings::SetOverrides({});
        AppSettings::SetAssetsFolder(std::string(ZORVEX_SOURCE_DIR) + "/assets");
        Game::ResetState();
    }

    // Not owned: the store belongs to Preferences once installed.
    MemoryPreferences* prefs = nullptr;
};

// The 8-4-4-4-12 lower-case hexadecimal form.
bool isHexId(const std::string& id) {
    // 32 digits plus 4 dashes make 36. Checking the length first also means the loop below covers
    // the four dash positions.
    if (id.size() != 36) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        // Each group is followed by one dash, so the positions run 8, 8+1+4 = 13, 18 and 23,
        // leaving 12 digits at the end.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = id[i];
        // A dash position accepts nothing but a dash, and other positions accept no dash.
        // Upper-case digits fail too.
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace

TEST_F(Settings, LoadsTheAssetAndTheStoredValues) {
    prefs->setString(prefs::USER_KEY, "00112233445566778899aabbccddeeff");
    prefs->setInt(prefs::UNDO_TUTORIAL, 1);
    const AppSettings s = AppSettings::LoadSettings();
    EXPECT_TRUE(isHexId(s.OneSignalKey)) << s.OneSignalKey;
    EXPECT_GT(s.build, 0);
    EXPECT_GT(s.iOSAppID, 0);
    EXPECT_FALSE(s.FBShareURL.empty());
    // A non-empty server ends in a slash, so a page name can be appended to it directly.
    EXPECT_TRUE(s.server.empty() || s.server.back() == '/');
    EXPECT_EQ(s.userKey, "00112233445566778899aabbccddeeff");
    EXPECT_EQ(s.version, appVersion());
    EXPECT_FALSE(s.version.empty());
    EXPECT_TRUE(s.undoTutorialDone);

    // The asset never carries the user key or the preference-backed values.
    const std::string written = JsonMapper::toText(s);
    // Looks for the key's value, not its field name, so the key would be found under whatever name
    // it was written.
    EXPECT_EQ(written.find("00112233445566778899aabbccddeeff"), std::string::npos);
    EXPECT_EQ(written.find("undoTutorialDone"), std::string::npos);
}

TEST_F(Settings, UndoTutorialIsDoneOnlyForOne) {
    // nullopt stands for a key that was not stored. The 2 shows that the flag is a comparison with
    // 1, not a test for non-zero.
    const std::pair<std::optional<int>, bool> cases[] = {{std::nullopt, false}, {0, false}, {1, true}, {2, false}};
    for (const auto& [stored, done] : cases) {
        // Clears the previous case's value, so an absent key is really absent.
        prefs->deleteAll();
        if (stored) prefs->setInt(prefs::UNDO_TUTORIAL, *stored);
        AppSettings s;
        s.Load();
        // On failure an absent key is printed as -1, which none of the stored cases uses.
        EXPECT_EQ(s.undoTutorialDone, done) << (stored ? *stored : -1);
        EXPECT_EQ(s.userKey, "");
    }
}

TEST_F(Settings, SaveAndDeleteWriteBothKeysDurably) {
    AppSettings s = AppSettings::LoadSettings();
    s.userKey = "abcdefabcdefabcdefabcdefabcdefab";
    s.undoTutorialDone = true;
    s.Save();
    // saved() is compared as a whole map, so a missing key, an extra key or a value left unsaved
    // would fail here.
    EXPECT_EQ(prefs->saved(), (MemoryPreferences::Values{{"user_key", std::string("abcdefabcdefabcdefabcdefabcdefab")},
                                                      {"undo_tutorial", 1}}));
    s.Delete();
    EXPECT_EQ(s.userKey, "");
    EXPECT_FALSE(s.undoTutorialDone);
    // Delete stores an empty key and 0 and keeps both entries, unlike Game::DeleteAll further
    // down, which leaves the store empty.
    EXPECT_EQ(prefs->saved(), (MemoryPreferences::Values{{"user_key", std::string()}, {"undo_tutorial", 0}}));
}

TEST_F(Settings, CommandLineOverridesTheAsset) {
    // Mixes the two accepted forms, "--name value" and "--name=value". The count of 7 passed below
    // includes the program name.
    const char* argv[] = {"zorvex", "--server", "http://127.0.0.1:8123", "--data", "/tmp/x", "--build=42", "--ios-app-id=7"};
    const auto rest = AppSettings::ApplyCommandLine(7, argv);
    // Arguments the settings do not know come back in their order, without the program name, for
    // another reader to handle.
    EXPECT_EQ(rest, (std::vector<std::string>{"--data", "/tmp/x"}));
    const AppSettings s = AppSettings::LoadSettings();
    // The address was given without a trailing slash and gains one.
    EXPECT_EQ(s.server, "http://127.0.0.1:8123/");
    EXPECT_EQ(s.build, 42);
    EXPECT_EQ(s.iOSAppID, 7);
    EXPECT_TRUE(Game::settings().server == s.server);  // also after a log-out reload

    // Replaces the server alone: the build of 42 from the command line still holds on the next
    // load.
    AppSettings::OverrideServer("http://127.0.0.1:9000");
    EXPECT_EQ(AppSettings::LoadSettings().server, "http://127.0.0.1:9000/");
    EXPECT_EQ(AppSettings::LoadSettings().build, 42);
    EXPECT_EQ(AppSettings::LoadSettings().WebPage("help.php"), "http://127.0.0.1:9000/help.php");  // no site: the server's
    const char* site[] = {"zorvex", "--website=https://zorvex.example"};
    // A second command line adds to the overrides already set. With a website given, WebPage uses
    // it in place of the server, and supplies the slash between site and page.
    AppSettings::ApplyCommandLine(2, site);
    EXPECT_EQ(AppSettings::LoadSettings().WebPage("faqs.php"), "https://zorvex.example/faqs.php");

    // An option that needs a value but stands last is refused, as is a number with trailing text:
    // "12a" is not read as 12.
    const char* missing[] = {"zorvex", "--server"};
    EXPECT_THROW(AppSettings::ApplyCommandLine(2, missing), std::invalid_argument);
    const char* notNumber[] = {"zorvex", "--build", "12a"};
    EXPECT_THROW(AppSettings::ApplyCommandLine(3, notNumber), std::invalid_argument);
}

TEST_F(Settings, AMissingOrBrokenAssetIsLoggedAndLeavesTheBuildValuesEmpty) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    const auto folder = std::filesystem::temp_directory_path() / ("zorvex-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    AppSettings::SetAssetsFolder(folder);
    // Stored so the test can show two things: the key still loads when the asset does not, and it
    // stays out of the error log.
    prefs->setString(prefs::USER_KEY, "k0k0k0k0k0k0k0k0k0k0k0k0k0k0k0k0");
    {
        // Each load gets its own capture, so the second check cannot be met by a line from the
        // first.
        LogCapture capture;
        const AppSettings s = AppSettings::LoadSettings();
        EXPECT_TRUE(capture.containsText("AppSettings"));
        EXPECT_EQ(s.OneSignalKey, "");
        EXPECT_EQ(s.userKey, "k0k0k0k0k0k0k0k0k0k0k0k0k0k0k0k0");
    }
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the load. The build of 3 is well formed, yet it ends up 0 below: the bad server value
    // costs it too.
    std::ofstream(folder / "AppSettings.json") << R"({"server": {"not": "text"}, "build": 3})";
    {
        LogCapture capture;
        const AppSettings s = AppSettings::LoadSettings();
        EXPECT_TRUE(capture.contains(LogLevel::Error, "AppSettings: cannot read " + (folder / "AppSettings.json").string() +
                                                          ": Unexpected JSON object where a text is expected. Path 'server'."));
        EXPECT_EQ(s.build, 0);
        EXPECT_FALSE(capture.containsText("k0k0k0k0"));
    }
    std::filesystem::remove_all(folder);
}

// The HTTP client's answer-size limit is a deployment value of the asset; absent, broken or not
// positive, the client keeps its own default.
TEST_F(Settings, TheHttpBodyLimitComesFromTheAsset) {
    // The shipped limit is 8 * 1024 * 1024 = 8388608 bytes.
    EXPECT_EQ(NetworkSettings::Load().httpMaxBodyBytes, 8 * 1024 * 1024);  // the shipped asset
    EXPECT_EQ(NetworkSettings::Load().httpConnectTimeoutSeconds, 10);
    EXPECT_EQ(NetworkSettings::Load().httpLowSpeedSeconds, 30);

    const auto folder = std::filesystem::temp_directory_path() / ("zorvex-network-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    AppSettings::SetAssetsFolder(folder);
    // A limit of 0 is how Load reports that the asset gave none.
    EXPECT_EQ(NetworkSettings::Load().httpMaxBodyBytes, 0);  // no asset
    // Each row pairs an asset text with the limit expected and whether a complaint is logged. An
    // absent member gives 0 silently, while a present but unusable one, such as 1.5, gives 0 with
    // a log line.
    const struct {
        const char* asset;
        std::int64_t limit;
        bool logged;
    } rows[] = {
        {R"({"httpMaxBodyBytes": 65536})", 65536, false},
        {R"({"httpMaxBodyBytes": "65536"})", 65536, false},  // a number written as text reads too
        {R"({"server": ""})", 0, false},
        {R"({"httpMaxBodyBytes": "lots"})", 0, true},
        {R"({"httpMaxBodyBytes": 1.5})", 0, true},
    };
    std::ofstream(folder / "AppSettings.json") << R"({"httpConnectTimeoutSeconds": 3, "httpLowSpeedSeconds": "7"})";
    EXPECT_EQ(NetworkSettings::Load().httpConnectTimeoutSeconds, 3);
    EXPECT_EQ(NetworkSettings::Load().httpLowSpeedSeconds, 7);
    for (const auto& row : rows) {
        // Opening the stream truncates the file, so nothing of the previous row remains.
        std::ofstream(folder / "AppSettings.json") << row.asset;
        LogCapture capture;
        EXPECT_EQ(NetworkSettings::Load().httpMaxBodyBytes, row.limit) << row.asset;
        EXPECT_EQ(capture.containsText("network settings: cannot read"), row.logged) << row.asset;
    }
    std::filesystem::remove_all(folder);
}

TEST_F(Settings, PreferenceDefaultsOfAFirstLaunch) {
    // With nothing stored, sound counts as on; it takes a stored 0 to turn it off.
    EXPECT_TRUE(prefs::soundOn(*prefs));
    prefs->setInt(prefs::SOUND, 0);
    EXPECT_FALSE(prefs::soundOn(*prefs));

    EXPECT_EQ(prefs::readHints(*prefs), (prefs::HintSetting{false, false}));  // 0: off, full hints
    prefs::HintSetting hints = prefs::readHints(*prefs);
    hints.on = true;
    prefs::writeHints(*prefs, hints);
    // One integer holds both flags. Full hints are 5 when on and 4 when off, simple hints 3 when
    // on and 2 when off; a missing value or 0 reads as off with full hints.
    EXPECT_EQ(prefs->getInt(prefs::SUGGESTIONS, 0), 5);
    hints.simple = true;
    prefs::writeHints(*prefs, hints);
    EXPECT_EQ(prefs->getInt(prefs::SUGGESTIONS, 0), 3);
    EXPECT_EQ(prefs::decodeHints(2), (prefs::HintSetting{false, true}));
    EXPECT_EQ(prefs::decodeHints(4), (prefs::HintSetting{false, false}));

    // Highlighting is kept as text. "true" is accepted in these three spellings, and other words
    // such as "yes" read as off.
    const std::pair<const char*, bool> highlights[] = {{"TRUE", true}, {"True", true}, {"true", true},
                                                       {"false", false}, {"yes", false}};
    EXPECT_FALSE(prefs::readHighlighting(*prefs));  // missing: off
    for (const auto& [text, on] : highlights) {
        prefs->setString(prefs::HIGHLIGHTING_ON, text);
        EXPECT_EQ(prefs::readHighlighting(*prefs), on) << text;
    }
    prefs::writeHighlighting(*prefs, true);
    EXPECT_EQ(prefs->getString(prefs::HIGHLIGHTING_ON, ""), "true");
}

TEST_F(Settings, LogoutLeavesNoPreferenceBehind) {
    // Stored as text even where the app keeps a number, because here it matters only that the key
    // exists.
    for (std::string_view key : {prefs::WELCOMED, prefs::GAME_PAYLOAD, prefs::TUTORIAL, prefs::SOUND, prefs::SUGGESTIONS,
                                 prefs::PERMISSION_READ_CONTACTS})
        prefs->setString(key, "1");
    Game::settings().userKey = "ffffffffffffffffffffffffffffffff";
    Game::Save();
    // Without something saved beforehand, the emptiness checks after the wipe would prove nothing.
    ASSERT_FALSE(prefs->saved().empty());

    // Has to clear the live values and the saved copy as well as the session's user key; a saved
    // leftover would come back at the next launch.
    Game::DeleteAll();
    EXPECT_TRUE(prefs->values().empty());
    EXPECT_TRUE(prefs->saved().empty());
    EXPECT_FALSE(prefs->hasKey(prefs::WELCOMED));  // the next launch is a first launch
    EXPECT_TRUE(prefs::soundOn(*prefs));
    EXPECT_EQ(Game::settings().userKey, "");
}

TEST(KelvoUtils, ConvertToIntReadsWholeNumbersOnly) {
    EXPECT_EQ(KelvoUtils::ConvertToInt(17), 17);
    EXPECT_EQ(KelvoUtils::ConvertToInt("-12"), -12);
    // Leading digits are not salvaged: text that is not wholly a number gives 0, and so do empty
    // text and null. A caller cannot tell these from a real 0.
    EXPECT_EQ(KelvoUtils::ConvertToInt("12a"), 0);
    EXPECT_EQ(KelvoUtils::ConvertToInt(std::string_view("")), 0);
    EXPECT_EQ(KelvoUtils::ConvertToInt(nullptr), 0);
}

}  // namespace zorvex
