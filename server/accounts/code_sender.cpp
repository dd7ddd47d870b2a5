/*
 * Stores confirmation codes in a mutex-guarded list in memory and, through the shared outbox, also
 * in a database table with one row per phone. A shared send writes the table first, then passes
 * the code to the local outbox, which calls its listener last.
 */
#include "server/accounts/code_sender.h"

#include "platform/log.h"
#include "server/storage/storage.h"

namespace zorvex::server {

void DevOutbox::send(const std::string& phone, const std::string& code) {
    std::function<void(const Message&)> listener;
    {
        std::lock_guard lock(mutex_);
        messages_.push_back({phone, code});
        // The 1001st message pushes out the oldest, which latestFor() then no longer finds here.
        if (messages_.size() > 1000) messages_.erase(messages_.begin());
        // Copied under the lock but called after its release, so a listener may call messages() or
        // latestFor() without deadlocking on this non-recursive mutex.
        listener = listener_;
    }
    Log::log("accounts: a confirmation code was put in the dev outbox");
    if (listener) listener(Message{phone, code});
}

void DevOutbox::setListener(std::function<void(const Message&)> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

std::vector<DevOutbox::Message> DevOutbox::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::optional<std::string> DevOutbox::latestFor(const std::string& phone) const {
    std::lock_guard lock(mutex_);
    // Newest first, since a phone may have several entries.
    for (auto it = messages_.rbegin(); it != messages_.rend(); ++it) {
        if (it->phone == phone) return it->code;
    }
    return std::nullopt;
}

void SharedOutbox::send(const std::string& phone, const std::string& code) {
    storage_.write([&](StoreTx& tx) {
        tx.exec("INSERT INTO dev_outbox (phone, code) VALUES (?, ?) ON CONFLICT (phone) DO UPDATE SET code = excluded.code",
                {phone, code});
    });
    local_.send(phone, code);
}

std::optional<std::string> SharedOutbox::latestFor(const std::string& phone) const {
    if (auto code = local_.latestFor(phone)) return code;
    std::optional<std::string> code;
    storage_.read([&](StoreTx& tx) {
        if (auto row = tx.one("SELECT code FROM dev_outbox WHERE phone = ?", {phone})) code = row->text(0);
    });
    return code;
}

}  // namespace zorvex::server
