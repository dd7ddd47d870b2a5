#pragma once
// Where phone confirmation codes go. The dev outbox keeps them for the local client (which shows
// them as a notification) and for tests; a real gateway plugs in behind the same interface.
// Codes are never written to the log.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zorvex::server {

class CodeSender {
public:
    virtual ~CodeSender() = default;
    virtual void send(const std::string& phone, const std::string& code) = 0;
};

class DevOutbox final : public CodeSender {
public:
    struct Message {
        std::string phone;
        std::string code;
    };
    void send(const std::string& phone, const std::string& code) override;
    // Called (on a server thread) with every message put in the outbox: the local client shows
    // it as a notification, passing it to its own thread first.
    void setListener(std::function<void(const Message&)> listener);
    std::vector<Message> messages() const;
    std::optional<std::string> latestFor(const std::string& phone) const;

private:
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
    std::function<void(const Message&)> listener_;
};

class Storage;

// The dev outbox of many development servers on one database, as one text-message gateway would
// be for all of them: each code goes to this server's own outbox and into the `dev_outbox` table,
// so that the dev page of any server finds it (a player's next request may reach another one).
// Only ever used in dev mode; a real gateway keeps no code anywhere.
class SharedOutbox final : public CodeSender {
public:
    SharedOutbox(DevOutbox& local, Storage& storage) : local_(local), storage_(storage) {}
    void send(const std::string& phone, const std::string& code) override;
    std::optional<std::string> latestFor(const std::string& phone) const;

private:
    DevOutbox& local_;
    Storage& storage_;
};

}  // namespace zorvex::server
