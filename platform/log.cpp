/*
 * Passes log lines to one process-wide sink, dropping those below the minimum level. Sink, level
 * and the mutex guarding them live in a single state object, which LogCapture also changes through
 * the Log setters: it swaps in its own sink, collects lines, then puts sink and level back.
 */
#include "platform/log.h"

#include <cstdio>
#include <mutex>

namespace zorvex {
namespace {

void stderrSink(LogLevel level, std::string_view message) {
    static const char* const prefix[] = {"", "WARNING: ", "ERROR: "};
    std::fprintf(stderr, "%s%.*s\n", prefix[static_cast<int>(level)], static_cast<int>(message.size()),
                 message.data());
}

struct State {
    std::mutex mutex;  // the server logs from its worker threads
    Log::Sink sink = stderrSink;
    LogLevel minimum = LogLevel::Log;
};

// The static is built on first use, so logging also works during static initialisation elsewhere.
State& state() {
    static State s;
    return s;
}

}  // namespace

void Log::write(LogLevel level, std::string_view message) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (level < s.minimum || !s.sink) return;
    // The sink runs with the mutex held, so lines arrive one at a time; a sink must not call Log
    // itself, as the mutex is not recursive.
    s.sink(level, message);
}

void Log::setMinimumLevel(LogLevel level) {
    std::lock_guard lock(state().mutex);
    state().minimum = level;
}

LogLevel Log::minimumLevel() {
    std::lock_guard lock(state().mutex);
    return state().minimum;
}

Log::Sink Log::setSink(Sink sink) {
    std::lock_guard lock(state().mutex);
    Sink previous = std::move(state().sink);
    state().sink = std::move(sink);
    return previous;
}

void Log::resetSink() { setSink(stderrSink); }

LogCapture::LogCapture() {
    previousLevel_ = Log::minimumLevel();
    Log::setMinimumLevel(LogLevel::Log);
    // The sink holds this, so nested captures must end in reverse order of creation.
    previous_ = Log::setSink([this](LogLevel level, std::string_view text) {
        lines_.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() {
    Log::setSink(std::move(previous_));
    Log::setMinimumLevel(previousLevel_);
}

bool LogCapture::contains(LogLevel level, std::string_view text) const {
    for (const Line& line : lines_)
        if (line.level == level && line.text == text) return true;
    return false;
}

bool LogCapture::containsText(std::string_view fragment) const {
    for (const Line& line : lines_)
        if (line.text.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace zorvex
