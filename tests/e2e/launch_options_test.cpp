/*
 * Checks how command-line arguments become launch options, for both the game and the bot. Each
 * case goes through parse(), which builds an argument array as main() would receive it. Options
 * about the run come back in the result, while server and build land in the static settings
 * overrides, which the fixture clears after each test. Arguments that cannot be used must throw
 * std::invalid_argument with a message naming the reason.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/launcher/launch_options.h"
#include "app/settings/app_settings.h"

namespace zorvex::launcher {
namespace {

LaunchOptions parse(std::vector<std::string> args, Program program = Program::Game) {
    // The program's name takes the first place, as in a real argument array.
    args.insert(args.begin(), "zorvex");
    std::vector<const char*> argv;
    // The pointers refer to strings inside args, so args must not change after this loop.
    for (const auto& a : args) argv.push_back(a.c_str());
    return ParseLaunchOptions(static_cast<int>(argv.size()), argv.data(), program);
}

class LaunchOptionsTest : public ::testing::Test {
protected:
    void TearDown() override { AppSettings::SetOverrides({}); }
};

TEST_F(LaunchOptionsTest, ReadsTheGamesFlagsAndLeavesSettingsToTheSettings) {
    // Mixes both spellings, "--after 2.5" and "--build=12".
    const LaunchOptions o = parse({"--headless", "--demo", "--data", "/tmp/x", "--screenshot=shot.png", "--after", "2.5",
                                   "--seconds", "30", "--server", "http://127.0.0.1:9/", "--build=12"});
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.demo);
    EXPECT_EQ(o.dataDir, "/tmp/x");
    EXPECT_EQ(o.screenshot, "shot.png");
    EXPECT_DOUBLE_EQ(o.after.value_or(-1), 2.5);
    EXPECT_DOUBLE_EQ(o.seconds.value_or(-1), 30);
    EXPECT_EQ(AppSettings::Overrides().server.value_or(""), "http://127.0.0.1:9/");
    EXPECT_EQ(AppSettings::Overrides().build.value_or(0), 12);

    const LaunchOptions plain = parse({});
    EXPECT_FALSE(plain.headless);
    EXPECT_FALSE(plain.demo);
    EXPECT_FALSE(plain.after);
    EXPECT_FALSE(plain.seconds);

    // The bot turns on headless and demo by itself.
    const LaunchOptions bot = parse({"--rounds", "4"}, Program::Bot);
    EXPECT_TRUE(bot.headless);
    EXPECT_TRUE(bot.demo);
    EXPECT_EQ(bot.rounds, 4);
}

TEST_F(LaunchOptionsTest, RefusesWhatItCannotUse) {
    struct Case {
        std::vector<std::string> args;
        Program program;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{"--bogus"}, Program::Game, "unknown option"},
        {{"--data"}, Program::Game, "needs a value"},
        {{"--seconds", "soon"}, Program::Game, "number of seconds"},
        {{"--seconds", "0"}, Program::Game, "number of seconds"},
        {{"--seconds", "nan"}, Program::Game, "number of seconds"},
        {{"--after", "-1", "--screenshot", "a.png"}, Program::Game, "number of seconds"},
        {{"--after", "3"}, Program::Game, "goes with --screenshot"},
        {{"--headless=yes"}, Program::Game, "takes no value"},
        {{"--rounds", "2"}, Program::Game, "unknown option"},
        {{"--rounds", "0"}, Program::Bot, "whole number"},
        {{"--rounds", "3x"}, Program::Bot, "whole number"},
        {{"--demo"}, Program::Bot, "unknown option"},
        {{"--server"}, Program::Game, "needs a value"},
    };
    for (const auto& c : cases) {
        try {
            // Reaching the next line means the arguments were accepted, which is the failure here.
            parse(c.args, c.program);
            ADD_FAILURE() << "accepted " << ::testing::PrintToString(c.args);
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace zorvex::launcher
