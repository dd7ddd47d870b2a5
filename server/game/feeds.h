#pragma once
// The two static feeds: "cron/payload.json" (configuration, the four boards, the latest winners)
// and "cron/weekly.json" (this week's board). Regenerated on demand, written to the data folder
// atomically (a temporary file renamed over the old one) and kept in memory for serving.
//
// With many servers on one database only the holder of the periodic lease builds them; it keeps
// the built documents in the `feeds` table (save), and every other server installs the newest
// saved ones (refresh), so all of them serve the same bytes.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace zorvex::server {

struct Services;

class StoreTx;
class Storage;

struct FeedDocuments {
    std::shared_ptr<const std::string> payload;
    std::shared_ptr<const std::string> weekly;
    std::int64_t generatedMs = 0;
};

class Feeds {
public:
    explicit Feeds(std::string folder);  // <data dir>/cron

    // Builds both documents from the storage and publishes them.
    void regenerate(Services& services);
    // Builds both documents from the storage (counted in built()).
    FeedDocuments build(Services& services);
    // Serves `docs` from now on and writes them to the folder.
    void install(const FeedDocuments& docs);
    // Keeps `docs` in the database for the other servers (inside the lease's transaction).
    static void save(StoreTx& tx, const FeedDocuments& docs);
    // Installs the documents saved in the database when they are newer than those served; true
    // when it did.
    bool refresh(Storage& storage);
    // How many times this server has built the documents itself.
    std::uint64_t built() const { return built_.load(); }

    std::shared_ptr<const std::string> payload() const;
    std::shared_ptr<const std::string> weekly() const;
    std::int64_t generatedMs() const;

private:
    void publish(const std::string& name, const std::string& text);

    std::string folder_;
    mutable std::mutex mutex_;
    std::mutex regenerating_;
    std::mutex installing_;
    std::shared_ptr<const std::string> payload_;
    std::shared_ptr<const std::string> weekly_;
    std::int64_t generatedMs_ = 0;
    std::atomic<std::uint64_t> built_{0};
};

void registerGlobalActions(class Router& router, Services& services);

}  // namespace zorvex::server
