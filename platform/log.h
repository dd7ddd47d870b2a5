#pragma once
// The log facility: three levels, one sink. Leaf module: includes nothing of the engine, so the
// pure model and the server use it too.
//
// Never pass a user key, password, confirmation code or purchase token to it.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex {

enum class LogLevel { Log = 0, Warning = 1, Error = 2 };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void log(std::string_view message) { write(LogLevel::Log, message); }
    static void warning(std::string_view message) { write(LogLevel::Warning, message); }
    static void error(std::string_view message) { write(LogLevel::Error, message); }
    static void write(LogLevel level, std::string_view message);

    // Lines below this level are dropped (default: everything is written).
    static void setMinimumLevel(LogLevel level);
    static LogLevel minimumLevel();

    // Replaces the sink (default: stderr with a level prefix). Returns the previous one.
    static Sink setSink(Sink sink);
    static void resetSink();
};

// Captures every line written while it lives (tests). Restores the previous sink on exit.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& lines() const { return lines_; }
    bool contains(LogLevel level, std::string_view text) const;
    bool containsText(std::string_view fragment) const;
    void clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
    Log::Sink previous_;
    LogLevel previousLevel_;
};

}  // namespace zorvex
