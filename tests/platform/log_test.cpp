/*
 * Replaces the shared log sink with a recording lambda and checks which lines reach it. Sink and
 * minimum level outlive a test, so both go back at the end.
 */
#include "platform/log.h"

#include <gtest/gtest.h>

namespace zorvex {

TEST(Log, CaptureSeesEveryLevelAndRestoresTheSink) {
    std::vector<std::string> outer;
    Log::Sink previous = Log::setSink([&](LogLevel, std::string_view t) { outer.emplace_back(t); });
    {
        LogCapture capture;
        Log::log("plain");
        Log::warning("careful");
        Log::error("broken");
        EXPECT_TRUE(capture.contains(LogLevel::Log, "plain"));
        EXPECT_TRUE(capture.contains(LogLevel::Warning, "careful"));
        EXPECT_TRUE(capture.contains(LogLevel::Error, "broken"));
        EXPECT_FALSE(capture.contains(LogLevel::Error, "plain"));
        // The capture took all three lines; its destructor must hand back the outer sink for
        // "after" to arrive.
        EXPECT_TRUE(outer.empty());
    }
    Log::log("after");
    EXPECT_EQ(outer, std::vector<std::string>{"after"});
    Log::setSink(std::move(previous));
}

TEST(Log, MinimumLevelDropsLowerLines) {
    std::vector<std::string> seen;
    Log::Sink previous = Log::setSink([&](LogLevel, std::string_view t) { seen.emplace_back(t); });
    Log::setMinimumLevel(LogLevel::Warning);
    Log::log("dropped");
    Log::warning("kept");
    // Reset the level too, or later tests would lose their plain lines.
    Log::setMinimumLevel(LogLevel::Log);
    Log::setSink(std::move(previous));
    EXPECT_EQ(seen, std::vector<std::string>{"kept"});
}

}  // namespace zorvex
