#pragma once
// Preferences held in memory: the default store, and the one tests and the headless player use.
// It keeps the last saved state too, so a test can act out a restart with discardUnsaved().
#include <map>
#include <string>
#include <variant>

#include "platform/preferences.h"

namespace zorvex {

class MemoryPreferences : public Preferences {
public:
    // A value is a string or an integer; reading it as the other type gives the default.
    using Value = std::variant<std::string, int>;
    using Values = std::map<std::string, Value, std::less<>>;

    MemoryPreferences() = default;
    explicit MemoryPreferences(Values saved) : values_(saved), saved_(std::move(saved)) {}

    std::string getString(std::string_view key, std::string_view defaultValue = "") const override;
    int getInt(std::string_view key, int defaultValue = 0) const override;
    void setString(std::string_view key, std::string_view value) override;
    void setInt(std::string_view key, int value) override;
    bool hasKey(std::string_view key) const override;
    void deleteKey(std::string_view key) override;
    void deleteAll() override;
    void save() override;

    // Back to the last saved state, as after a restart.
    void discardUnsaved() { values_ = saved_; }
    const Values& values() const { return values_; }
    const Values& saved() const { return saved_; }

private:
    Values values_;
    Values saved_;
};

}  // namespace zorvex
