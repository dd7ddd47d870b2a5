#pragma once
// Small shared helpers of the game: number parsing, opening the game's web pages, and the
// permission and settings operations the permission flows use.
#include <cstdint>
#include <string>
#include <string_view>

namespace zorvex {

class KelvoUtils {
public:
    // A whole number is itself; a text gives its whole-number value, or 0 when it does not
    // parse ("-12" is -12, "12a" is 0).
    static std::int32_t ConvertToInt(std::int32_t value) { return value; }
    static std::int32_t ConvertToInt(std::string_view value);
    static std::int32_t ConvertToInt(const char* value) { return ConvertToInt(std::string_view(value ? value : "")); }

    // Opens the address in the in-app browser (InAppBrowser::current(): the system browser with
    // a "Done" bar on the desktop, the headless browser in headless play). The game's web pages
    // (help, terms, the claim page) open this way.
    static void OpenWeb(const std::string& url);

    // Whether the platform advises explaining why before asking for `permission` again; false
    // when it cannot tell.
    static bool ShouldShowRequestPermissionRationale(std::string_view permission);
    // Opens the system screen with this application's details; failures are swallowed.
    static void OpenAndroidSettings();
};

}  // namespace zorvex
