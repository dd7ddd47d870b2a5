#pragma once
// The game's log facade: ordinary logs, formatted logs, warnings, assertions, breaks and line
// drawing do nothing (they were for the developer's console); errors and exceptions go to the
// log facility's error level. `lines` and `labelStyle` are kept for an on-screen log nobody
// shows.
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex {

class Debugx {
public:
    static inline std::vector<std::string> lines;
    static inline std::string labelStyle;

    static void Log(std::string_view) {}
    template <class... A>
    static void LogFormat(std::string_view, A&&...) {}
    static void LogWarning(std::string_view) {}
    static void Assert(bool, std::string_view = {}) {}
    static void Break() {}
    static void DrawLine(float, float, float, float) {}

    static void LogError(std::string_view message);
    static void LogError(std::string_view message, std::string_view context);
    static void LogError(const std::exception& exception);
    static void LogException(const std::exception& exception);
};

}  // namespace zorvex
