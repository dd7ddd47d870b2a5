#pragma once
// The persistent key-value preferences of the device: string and integer values, existence,
// delete, delete all, and an explicit save. Writes are visible to reads at once; only save()
// makes them durable (what was not saved is gone after a restart).
#include <memory>
#include <string>
#include <string_view>

namespace zorvex {

class Preferences {
public:
    virtual ~Preferences() = default;

    virtual std::string getString(std::string_view key, std::string_view defaultValue = "") const = 0;
    virtual int getInt(std::string_view key, int defaultValue = 0) const = 0;
    virtual void setString(std::string_view key, std::string_view value) = 0;
    virtual void setInt(std::string_view key, int value) = 0;
    virtual bool hasKey(std::string_view key) const = 0;
    virtual void deleteKey(std::string_view key) = 0;
    virtual void deleteAll() = 0;
    // Makes every write so far durable, all or nothing.
    virtual void save() = 0;

    // The process-wide store the game uses. Starts as an in-memory store; the application
    // installs the persistent one at start-up, tests install fresh ones.
    // (A reference from current() does not survive the next install().)
    static Preferences& current();
    static void install(std::unique_ptr<Preferences> preferences);
};

}  // namespace zorvex
