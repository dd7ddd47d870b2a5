/*
 * Turns the command line into LaunchOptions and writes the help text. The arguments pass through
 * AppSettings::ApplyCommandLine first, and one left-to-right walk reads what that returns, with
 * some flags open to one program only. Bad input throws at the first problem, so a caller gets
 * complete options or none. Rules that tie two flags together wait until the walk is over, which
 * lets flags come in either order. The help text is kept by hand, so a new flag has to be added to
 * both functions.
 */
#include "app/launcher/launch_options.h"

#include <charconv>
#include <cmath>

#include "app/settings/app_settings.h"

namespace zorvex::launcher {
namespace {

// Reads text as a number from minimum to 86400, both ends included.
double readSeconds(const std::string& flag, const std::string& text, double minimum) {
    double value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so ptr must reach the end: "5s" stops
    // at the s and is refused. It also accepts "nan", which compares false with both bounds, so
    // isfinite has to catch it.
    if (ec != std::errc() || ptr != end || !std::isfinite(value) || value < minimum || value > 86400)
        throw std::invalid_argument(flag + " needs a number of seconds, got \"" + text + "\"");
    return value;
}

int readCount(const std::string& flag, const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // "1.5" stops at the dot and fails the end check. A number too big for int sets ec and leaves
    // value at 0.
    if (ec != std::errc() || ptr != end || value < 1 || value > 100000)
        throw std::invalid_argument(flag + " needs a whole number from 1 to 100000, got \"" + text + "\"");
    return value;
}

}  // namespace

LaunchOptions ParseLaunchOptions(int argc, const char* const* argv, Program program) {
    // The loop below starts at index 0, so rest must not hold the program name; it would be
    // refused as an unknown option.
    const std::vector<std::string> rest = AppSettings::ApplyCommandLine(argc, argv);
    LaunchOptions o;
    // The bot has both set from the start, and the --headless and --demo branches below are for
    // the game only, so the bot refuses those flags as unknown.
    if (program == Program::Bot) {
        o.headless = true;
        o.demo = true;
    }
    for (std::size_t i = 0; i < rest.size(); ++i) {
        std::string flag = rest[i];
        std::optional<std::string> inlineValue;
        // Splits at the first '=' only, so --link=URL keeps any later '=' of a query string in the
        // value. "-h=x" lacks the two dashes, stays whole and ends as an unknown option.
        if (const auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = flag.substr(eq + 1);
            flag = flag.substr(0, eq);
        }
        // Gives the inline value or else takes the next argument and moves i past it, so a branch
        // must call this just once. "--data=" gives an empty string rather than an error, which is
        // why the text flags check for empty themselves.
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= rest.size()) throw std::invalid_argument(flag + " needs a value");
            return rest[++i];
        };
        // Makes "--verbose=no" an error instead of quietly switching the flag on.
        auto noValue = [&] {
            if (inlineValue) throw std::invalid_argument(flag + " takes no value");
        };
        if (flag == "--help" || flag == "-h") {
            noValue();
            // Reading goes on after this, so a bad flag later in the line still throws.
            o.help = true;
        } else if (flag == "--verbose") {
            noValue();
            o.verbose = true;
        } else if (flag == "--data") {
            o.dataDir = value();
            // An empty dataDir means the platform's folder, so an empty value must not slip
            // through as if a folder had been chosen.
            if (o.dataDir.empty()) throw std::invalid_argument("--data needs a folder");
        } else if (flag == "--link") {
            std::string link = value();
            if (link.empty()) throw std::invalid_argument("--link needs an address");
            // Repeated links add up in the order given; for the other value flags the last one
            // wins.
            o.links.push_back(std::move(link));
        } else if (flag == "--screenshot") {
            o.screenshot = value();
            if (o.screenshot.empty()) throw std::invalid_argument("--screenshot needs a file name");
        } else if (flag == "--photo") {
            o.photo = value();
            if (o.photo.empty()) throw std::invalid_argument("--photo needs a picture file");
        } else if (flag == "--contacts") {
            o.contacts = value();
            if (o.contacts.empty()) throw std::invalid_argument("--contacts needs a contacts file");
        } else if (flag == "--after") {
            o.after = readSeconds(flag, value(), 0);
        } else if (flag == "--seconds") {
            // The minimum above zero refuses a run of no length, while --after may be 0.
            o.seconds = readSeconds(flag, value(), 0.001);
        } else if (program == Program::Game && flag == "--headless") {
            noValue();
            o.headless = true;
        } else if (program == Program::Game && flag == "--window") {
            const std::string size = value();
            const std::size_t x = size.find('x');
            if (x == std::string::npos) throw std::invalid_argument("--window takes WIDTHxHEIGHT, e.g. 1600x900");
            // For "1600x900" x is 4, giving "1600" and "900". In "1600x900x2" the second part is
            // "900x2", which readCount refuses.
            o.windowWidth = readCount(flag, size.substr(0, x));
            o.windowHeight = readCount(flag, size.substr(x + 1));
            // readCount lets through up to 100000, so the tighter limit is checked here; 8192
            // itself passes.
            if (o.windowWidth > 8192 || o.windowHeight > 8192) throw std::invalid_argument("--window: at most 8192 pixels a side");
        } else if (program == Program::Game && flag == "--demo") {
            noValue();
            o.demo = true;
        } else if (program == Program::Bot && flag == "--sign-in") {
            const std::string how = value();
            if (how != "phone" && how != "username") throw std::invalid_argument("--sign-in takes phone or username");
            // Assigned both ways, so a later "--sign-in phone" undoes an earlier "username".
            o.signInByUserName = how == "username";
        } else if (program == Program::Bot && flag == "--rounds") {
            o.rounds = readCount(flag, value());
        } else if (program == Program::Bot && flag == "--challenge") {
            o.challenge = value();
            if (o.challenge.empty()) throw std::invalid_argument("--challenge needs a user name");
        } else if (program == Program::Bot && flag == "--wager") {
            o.wager = readCount(flag, value());
        } else if (program == Program::Bot && flag == "--accept") {
            noValue();
            o.accept = true;
        } else if (program == Program::Bot && flag == "--wait-turn") {
            // 0 is the same as leaving the flag out, since challenges() asks for more than 0.
            o.waitTurn = readSeconds(flag, value(), 0);
        } else if (program == Program::Bot && flag == "--rescue") {
            o.rescue = value();
            // Checked here so that a misspelt word stops the start instead of travelling on as a
            // plain string.
            if (o.rescue != "none" && o.rescue != "coins" && o.rescue != "shop" && o.rescue != "video")
                throw std::invalid_argument("--rescue takes none, coins, shop or video, got \"" + o.rescue + "\"");
        } else {
            // Quotes rest[i] rather than flag to show the argument as typed, "=value" included. No
            // branch has called value() on this path, so i still points at it.
            throw std::invalid_argument("unknown option \"" + rest[i] + "\" (try --help)");
        }
    }
    // Tests whether --after was given, not its value, so "--after 0" needs a screenshot too.
    if (o.after && o.screenshot.empty()) throw std::invalid_argument("--after goes with --screenshot FILE");
    if (o.wager != 1 && o.challenge.empty()) throw std::invalid_argument("--wager goes with --challenge NAME");
    return o;
}

// The shared part goes after each program's own flags and before the line on exit status. It also
// lists settings flags such as --server, which have no branch in the parser because
// ApplyCommandLine takes them first.
std::string LaunchUsage(Program program) {
    const std::string common =
        "  --server URL        play against this game server (default: a local server inside the game)\n"
        "  --data DIR          keep preferences and the local server's files in DIR\n"
        "  --seconds N         stop after N seconds of real time\n"
        "  --verbose           also print the game's log lines\n"
        "  --link URL          open URL as a tapped link (an invitation, say), as a phone would\n"
        "  --photo FILE        the picture the photo album offers when the player changes portrait\n"
        "  --contacts FILE     the address book (JSON) the contact list reads when the player invites\n"
        "  --build N, --website URL, --onesignal-key ID, --fb-share-url URL, --ios-app-id N\n"
        "                      override the build's settings\n"
        "  --help              this text\n";
    if (program == Program::Bot) {
        // The defaults quoted in these texts, such as 1 round or 540x960, repeat the initial
        // values in LaunchOptions and must change with them. --screenshot is described separately
        // for each program because the picture is taken at a different moment.
        return "usage: zorvex-bot [options]\n"
               "Plays whole rounds headless with the real client, tapping like a person: spin, the\n"
               "middle of the legal slots, the dialogs' buttons. Prints each move and a summary.\n\n"
               "  --rounds N          rounds to play (default 1)\n"
               "  --sign-in HOW       a new player signs in by phone (default) or username\n"
               "  --rescue HOW        when a number fits nowhere: none (end the round), coins (pay an\n"
               "                      undo, the default), shop (pay, and buy a pack when short) or video\n"
               "                      (watch an advertisement for a free undo)\n"
               "  --screenshot FILE   save the screen as a PNG when the last round ends\n"
               "  --challenge NAME    challenge the player NAME from the menu (found by an empty slot's\n"
               "                      search, challenged from their card), then play its rounds\n"
               "  --wager N           the undos wagered on that challenge (default 1)\n"
               "  --accept            accept the challenges that await, then play their rounds\n"
               "  --wait-turn S       play the challenges' rounds; with none this player's turn, keep\n"
               "                      looking for S seconds (the menu every 10 s; default 0: stop)\n" +
               common + "\nExit status 0 when every round ended normally.\n";
    }
    return "usage: zorvex [options]\n"
           "Opens the game in a window; without a display use --headless.\n\n"
           "  --headless          no window: the same screens rendered off screen\n"
           "  --demo              a scripted player plays one round (headless: printed move by move,\n"
           "                      with a screenshot at the end, default build/demo.png)\n"
           "  --screenshot FILE   save the screen as a PNG (window or headless)\n"
           "  --after SECONDS     ... after that much game time, then exit\n"
           "  --window WxH        the window's size (default 540x960); wider than tall shows the\n"
           "                      menu and the board side by side\n" +
           common + "\nThe demo's exit status is 0 when the round ended normally.\n";
}

}  // namespace zorvex::launcher
