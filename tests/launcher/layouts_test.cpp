// The shipped layouts (assets/layouts) read with every controller the game registers: each
// controller type is known and every child a controller binds is there, so a broken layout
// fails here and never in a player's hands. Broken copies of shipped files show the check
// catching what it must.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/launcher/controllers.h"
#include "platform/scene/layout_file.h"
#include "tools/zorvex-view/demo_control.h"

namespace zorvex {
namespace {

namespace fs = std::filesystem;

// The path starts at the source folder, so the tests do not depend on the directory they are run
// from.
const std::string kAssets = std::string(ZORVEX_SOURCE_DIR) + "/assets";

// Both tests call this and may share a process, so registering has to bear repetition; DemoControl
// is added only when it is not known yet.
void registerEverything() {
    scene::Resources::setRoot(kAssets);
    RegisterGameControllers();
    // assets/layouts/demo.json is the layout viewer's showcase screen.
    if (!scene::ComponentRegistry::has("DemoControl")) view::DemoControl::registerType();
}

// Binary mode keeps line ends as stored, which matters for a search text that spans two lines. A
// file that cannot be opened gives an empty string, and the search in the caller then fails.
std::string readShipped(const std::string& name) {
    std::ifstream in(kAssets + "/layouts/" + name, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

TEST(ShippedLayouts, EveryFileReadsWithTheGamesControllersAndHasTheChildrenTheyBind) {
    registerEverything();
    std::size_t files = 0;
    // The comparison adds 1 for a .json file and 0 for anything else, folders included.
    for (const auto& e : fs::recursive_directory_iterator(kAssets + "/layouts")) files += e.path().extension() == ".json";
    EXPECT_GE(files, 6u);  // the folder is really there: the scenes and prefabs of the game
    const std::vector<std::string> problems = scene::checkLayoutFiles(kAssets + "/layouts");
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

// Each row spoils one spot in one shipped file, puts that copy alone in a folder, and expects a
// single report that names both the file and the fault.
TEST(ShippedLayouts, ABrokenCopyOfAShippedFileIsReported) {
    registerEverything();
    struct Case {
        const char* file;
        const char* from;  // replaced once in the shipped text
        const char* to;
        const char* problem;
    };
    // The search texts must match the shipped files to the letter. The InputField row even
    // includes a line break and the indentation after it, so reformatting that file means changing
    // the row too.
    const Case cases[] = {
        {"offline_game.json", "\"BoardControl\"", "\"BoardKontrol\"", "unknown component type \"BoardKontrol\""},
        {"offline_game.json", "\"name\": \"BlocksPanel\"", "\"name\": \"Blocks\"", "BoardControl binds \"BlocksPanel\", which is missing"},
        {"popup_window.json", "\"name\": \"Button1\"", "\"name\": \"ButtonOne\"",
         "PopupWindow binds \"PopupWindow/window/Buttons/Bottom/Button1\", which is missing"},
        {"popup_window.json", "\"type\": \"InputField\",\n                 \"characterLimit\": 64", "\"type\": \"Toggle\"",
         "PopupContent binds \"Frame/InputFields/InputField\" as InputField, which it does not carry"},
        {"popup_window.json", "\"Simple\": {", "\"Simplest\": {", "PopupWindow.templates.unknown template \"Simplest\""},
        {"popup_window.json", "\"base\": \"UndoAlert\"", "\"base\": \"UndoAlarm\"", "PopupWindow.templates.UndoAlert2.base: not the name of a template"},
        {"popup_window.json", "\"color\": \"BUTTONCOLOR_GREEN\"", "\"color\": \"BUTTONCOLOR_TEAL\"",
         "PopupWindow.templates.Simple.button1.color: not a colour: \"BUTTONCOLOR_TEAL\""},
        {"popup_window.json", "\"tapToContinue\": true", "\"tapToContinue\": true, \"tapToContinu\": true",
         "PopupWindow.templates.UndoAlert.unknown property 'tapToContinu'"},
        {"popup_window.json", "\"icon\": \"Notification\"", "\"icon\": \"Bell\"",
         "PopupWindow.templates.Notification.header.icon: unknown name \"Bell\""},
    };
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("zorvex-layouts-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.to);
        std::string text = readShipped(c.file);
        const std::size_t at = text.find(c.from);
        // Without this stop, replace() would be called with npos and throw, which would hide the
        // real cause: the shipped text has changed.
        ASSERT_NE(at, std::string::npos) << "the shipped file no longer holds " << c.from;
        text.replace(at, std::string(c.from).size(), c.to);
        // The folder is emptied for each row. Otherwise the broken offline_game.json would still
        // be there when popup_window.json is checked, and its problem would be counted too.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
        // closed before the check reads it.
        std::ofstream(dir / c.file) << text;
        const std::vector<std::string> problems = scene::checkLayoutFiles(dir.string());
        // Exactly one problem: an unknown "BoardKontrol", for example, must not bring further
        // reports in its wake.
        ASSERT_EQ(problems.size(), 1u) << joined(problems);
        EXPECT_NE(problems[0].find(c.file), std::string::npos) << problems[0];
        EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace zorvex
