#pragma once
// The two static feeds: "cron/payload.json" (configuration, the four boards, the latest winners)
// and "cron/weekly.json" (this week's board). Regenerated on demand, written to the data folder
// atomically (a temporary file renamed over the old one) and kept in memory for serving.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace zorvex::server {

struct Services;

class Feeds {
public:
    explicit Feeds(std::string folder);  // <data dir>/cron

    // Builds both documents from the storage and publishes them.
    void regenerate(Services& services);

    std::shared_ptr<const std::string> payload() const;
    std::shared_ptr<const std::string> weekly() const;
    std::int64_t generatedMs() const;

private:
    void publish(const std::string& name, const std::string& text);

    std::string folder_;
    mutable std::mutex mutex_;
    std::mutex regenerating_;
    std::shared_ptr<const std::string> payload_;
    std::shared_ptr<const std::string> weekly_;
    std::int64_t generatedMs_ = 0;
};

void registerGlobalActions(class Router& router, Services& services);

}  // namespace zorvex::server
